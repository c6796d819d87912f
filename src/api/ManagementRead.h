// How a handle comes by its management information: VR_MANGR.IFO, or VR_MANGR.BUP where the file
// is missing or damaged, and what was read around, for the host (RtavGetRecordingInfo,
// RtavGetReadNotes) and for the first change (whether someone wrote the files since).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/RecordingFiles.h"

class CRtrVmg;

class CManagementRead {
public:
    // A file as found: missing, there but unreadable (a damaged disc), or its bytes.
    struct SeenFile {
        enum class State { Missing, Unreadable, Read };
        std::wstring path;
        State state = State::Missing;
        std::vector<uint8_t> bytes;
    };

    // Reads the recording of `paths`. VR_MANGR.IFO when it reads whole; otherwise VR_MANGR.BUP
    // when the file is missing, cannot be read or refuses (a table every file needs is damaged),
    // or when the backup reads whole and holds the same recording as the file read without a
    // damaged optional table; otherwise the file without that table. When neither reads, raises
    // the failure of VR_MANGR.IFO (of the backup when the file is missing), the notes saying why
    // each was refused.
    std::unique_ptr<CRtrVmg> Read(const RecordingFiles::Paths& paths);
    // After a write or a save: the handle's tree is VR_MANGR.IFO, `bytes`.
    void Wrote(const std::wstring& ifo, std::vector<uint8_t> bytes);
    void Clear();

    // Whether the files are as this read found them: missing ones still missing, the others
    // byte for byte.
    bool Unchanged() const;

    bool FromBackup() const { return m_fromBackup; }
    // What the read found wrong and did about it, one line of English each.
    const std::vector<std::string>& Notes() const { return m_notes; }

private:

    void NoteLeftOut(const CRtrVmg& tree, const std::wstring& path);

    bool m_fromBackup = false;
    std::vector<std::string> m_notes;
    std::vector<SeenFile> m_seen;
};
