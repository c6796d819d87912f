// `rtav rename`: a program's or a play list's title (the second text, which players show) and
// label (the first text).
#include <iostream>

#include "Reshape.h"
#include "TerminalText.h"

namespace rtavtool {

namespace {

const char* Text(const std::optional<std::string>& text) { return text ? text->c_str() : nullptr; }

// The whole texts as the library now holds them: the label first, as the library keeps them.
template <class Get>
std::pair<std::string, std::string> WholeTexts(Get&& get, const std::string& what)
{
    char primary[RTAV_WHOLE_TEXT_SIZE], secondary[RTAV_WHOLE_TEXT_SIZE];
    Check(get(primary, secondary), "reading the texts of " + what);
    return {primary, secondary};
}

}  // namespace

void RunRename(const RenameOptions& options)
{
    if (options.program.has_value() == options.playlist.has_value())
        throw UsageError("rename takes one of --program N and --playlist N");
    if (!options.title && !options.label)
        throw UsageError("rename needs --title TEXT, --label TEXT or both");
    if (options.title && !IsUtf8(*options.title))
        throw UsageError("--title must be UTF-8 text");
    if (options.label)
        CheckLabel(*options.label);
    EditSession session(options.edit);
    const bool program = options.program.has_value();
    const int number = program ? *options.program : *options.playlist;
    const std::string what = (program ? "program " : "play list ") + std::to_string(number);
    const Recording recording = session.Read();
    if (program)
        recording.ProgramNumbered(number);
    else
        recording.PlaylistNumbered(number);
    const int code = program ? RtavSetProgramTexts(session.get(), 0, number, Text(options.label), Text(options.title),
                                                   session.maker())
                             : RtavSetPlaylistTexts(session.get(), number, Text(options.label), Text(options.title),
                                                    session.maker());
    Check(code, "renaming " + what + TextLimitNote(code), session.get());
    session.Save();
    const auto [label, title] = WholeTexts(
        [&](char* primary, char* secondary) {
            return program ? RtavGetProgramTexts(session.get(), 0, number, primary, RTAV_WHOLE_TEXT_SIZE, secondary,
                                                 RTAV_WHOLE_TEXT_SIZE)
                           : RtavGetPlaylistTexts(session.get(), number, primary, RTAV_WHOLE_TEXT_SIZE, secondary,
                                                  RTAV_WHOLE_TEXT_SIZE);
        },
        what);
    if (options.edit.json) {
        std::cout << JsonText({{program ? "program" : "playlist", number}, {"title", title}, {"label", label}});
        return;
    }
    std::cout << "Renamed " << what << " of " << options.edit.folder << ": title \"" << EscapeForTerminal(title)
              << "\", label \"" << EscapeForTerminal(label) << "\"\n";
}

}  // namespace rtavtool
