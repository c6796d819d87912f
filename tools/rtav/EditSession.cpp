// What the edits beyond deletion share: the opened recording with its manufacturer record, the
// label rule.
#include "Reshape.h"
#include "TerminalText.h"

namespace rtavtool {

EditSession::EditSession(const EditOptions& options)
    : m_folder(options.folder), m_maker(options.maker), m_recording(RecordingPath(options.folder))
{
}

Recording EditSession::Read() const { return ReadRecording(get(), RecordingPath(m_folder)); }

void CheckLabel(const std::string& label)
{
    if (!IsPrintableAscii(label))
        throw UsageError("--label takes printable ASCII only (letters, digits, punctuation, spaces): readers show "
                         "it as stored; put other text in --title");
}

}  // namespace rtavtool
