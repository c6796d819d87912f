#include "api/ManagementRead.h"

#include "format/ByteReader.h"
#include "ifo/DamagedData.h"
#include "ifo/RtrVmg.h"
#include "io/Path.h"
#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/Text.h"
#include "platform/Win32Exception.h"
#include "rtav/rtav.h"

namespace {

std::string NameOf(const std::wstring& path) { return WideToUtf8(path.substr(GetFolderPart(path).size())); }

std::string MessageOf(uint32_t code)
{
    char text[256];
    RtavGetErrorMessage(static_cast<int>(code), text, sizeof text);
    return text;
}

// One management file as a read found it.
struct Attempt {
    bool missing = false;
    std::optional<std::vector<uint8_t>> bytes;  // none: missing or unreadable
    std::unique_ptr<CRtrVmg> tree;              // none: refused
    uint32_t code = 0;                          // why it was refused
    std::string why;                            // the same for people: "is missing", ...

    bool Whole() const { return tree && tree->m_unreadTables.empty(); }
};

Attempt Try(const std::wstring& path)
{
    Attempt attempt;
    if (GetPathKind(path) == PathKind::Missing) {
        attempt.missing = true;
        attempt.code = Win32Error::FileNotFound;
        attempt.why = "is missing";
        return attempt;
    }
    try {
        attempt.bytes = ReadFileBytes(path);
    } catch (const CWin32Exception& e) {
        attempt.code = e.m_dwError;
        attempt.why = "cannot be read (" + MessageOf(e.m_dwError) + ")";
        return attempt;
    }
    auto tree = std::make_unique<CRtrVmg>();
    tree->Initialize();
    try {
        ByteReader reader(*attempt.bytes);
        tree->Read(reader);
    } catch (const CDamagedData& e) {
        attempt.code = e.m_dwError;
        attempt.why = "is damaged: " + e.Reason();
        return attempt;
    }
    attempt.tree = std::move(tree);
    return attempt;
}

CManagementRead::SeenFile Seen(const std::wstring& path, const Attempt& attempt)
{
    using State = CManagementRead::SeenFile::State;
    if (attempt.bytes)
        return {path, State::Read, *attempt.bytes};
    return {path, attempt.missing ? State::Missing : State::Unreadable, {}};
}

const char* WhatIsLeftOut(OptionalTable table)
{
    switch (table) {
    case OptionalTable::Playlists: return "the play lists are left out";
    case OptionalTable::Texts: return "the item texts are left out";
    case OptionalTable::Makers: return "the manufacturers' records are left out";
    }
    return "";
}

}  // namespace

std::unique_ptr<CRtrVmg> CManagementRead::Read(const RecordingFiles::Paths& paths)
{
    Clear();
    Attempt ifo = Try(paths.Ifo());
    m_seen.push_back(Seen(paths.Ifo(), ifo));
    if (ifo.Whole())
        return std::move(ifo.tree);
    Attempt bup = Try(paths.Bup());
    const std::string ifoName = NameOf(paths.Ifo()), bupName = NameOf(paths.Bup());
    // A backup that holds less than a file read without an optional table may be older than it
    // (a save that ended between the two files): the file's VOBs and programs win then.
    if (bup.tree && (!ifo.tree || (bup.Whole() && bup.tree->HoldsSameRecording(*ifo.tree)))) {
        m_seen.push_back(Seen(paths.Bup(), bup));
        m_fromBackup = true;
        m_notes.push_back(ifo.tree ? ifoName + " is damaged: " + ifo.tree->m_unreadTables.front().what + "; " +
                                         bupName + ", which holds the same recording whole, was read instead"
                                   : ifoName + " " + ifo.why + "; " + bupName + " was read instead");
        NoteLeftOut(*bup.tree, paths.Bup());
        return std::move(bup.tree);
    }
    if (ifo.tree) {
        NoteLeftOut(*ifo.tree, paths.Ifo());
        return std::move(ifo.tree);
    }
    m_notes.push_back(ifoName + " " + ifo.why);
    m_notes.push_back(bupName + " " + bup.why);
    RaiseError(ifo.missing ? bup.code : ifo.code);
}

void CManagementRead::NoteLeftOut(const CRtrVmg& tree, const std::wstring& path)
{
    for (const UnreadTable& table : tree.m_unreadTables)
        m_notes.push_back(NameOf(path) + ": " + table.what + "; " + WhatIsLeftOut(table.table) +
                          ", and changes to the recording are refused so that they are not lost");
}

void CManagementRead::Wrote(const std::wstring& ifo, std::vector<uint8_t> bytes)
{
    m_seen = {{ifo, SeenFile::State::Read, std::move(bytes)}};
}

void CManagementRead::Clear()
{
    m_fromBackup = false;
    m_notes.clear();
    m_seen.clear();
}

// A file that could not be read is as found while it still cannot be read.
bool CManagementRead::Unchanged() const
{
    using State = SeenFile::State;
    for (const SeenFile& file : m_seen) {
        if (GetPathKind(file.path) == PathKind::Missing) {
            if (file.state != State::Missing)
                return false;
            continue;
        }
        if (file.state == State::Missing)
            return false;
        std::vector<uint8_t> bytes;
        try {
            bytes = ReadFileBytes(file.path);
        } catch (const CWin32Exception&) {
            if (file.state == State::Unreadable)
                continue;
            throw;
        }
        if (file.state != State::Read || bytes != file.bytes)
            return false;
    }
    return true;
}
