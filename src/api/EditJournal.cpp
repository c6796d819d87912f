#include "api/EditJournal.h"

#include <algorithm>
#include <array>

#include "api/RecordingFiles.h"
#include "format/ByteReader.h"
#include "format/ByteWriter.h"
#include "io/Path.h"
#include "platform/Errors.h"
#include "platform/File.h"
#include "platform/FileSystem.h"
#include "platform/Text.h"
#include "platform/Win32Exception.h"

namespace {

constexpr std::array<uint8_t, 8> kMagic = {'R', 'T', 'A', 'V', 'E', 'D', 'I', 'T'};
constexpr uint8_t kVersion = 1;
constexpr size_t kMaxJournal = 4096;
[[noreturn]] void Incomplete() { RaiseError(RTAV_E_INCOMPLETE_EDIT); }

void WriteName(ByteWriter& w, const std::wstring& name)
{
    const std::string utf8 = WideToUtf8(name);
    w.u16(static_cast<uint16_t>(utf8.size()));
    w.bytes({reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size()});
}

std::wstring ReadName(ByteReader& r)
{
    const auto bytes = r.bytes(r.u16());
    return Utf8ToWide(std::string(bytes.begin(), bytes.end()));
}

// The temporaries of `base` that a killed process left, best effort.
void RemoveTemporariesOf(const std::wstring& folder, const std::wstring& base) noexcept
{
    try {
        for (const std::wstring& name : ListFolder(folder))
            if (IsTemporaryNameOf(name, base))
                RemoveFile(JoinPath(folder, name));
    } catch (...) {
        // a temporary that stays behind changes nothing of the recording
    }
}

// A journal being written when the process died; only journals are written under these names.
void RemoveJournalTemporaries(const std::wstring& folder) noexcept
{
    RemoveTemporariesOf(folder, RecordingFiles::kJournal);
}

}  // namespace

void EditJournal::Write(const RecordingFiles::Paths& files) const
{
    ByteWriter w;
    w.bytes(kMagic);
    w.u8(kVersion);
    w.u8(static_cast<uint8_t>(state));
    w.u64(movieLength);
    w.u64(cutFrom);
    w.u64(tailLength);
    WriteName(w, tailName);
    WriteName(w, ifoName);
    WriteFileReplacing(files.Journal(), w.data().data(), w.size());
}

std::optional<EditJournal> EditJournal::Read(const RecordingFiles::Paths& files)
{
    const std::wstring path = files.Journal();
    if (GetPathKind(path) == PathKind::Missing)
        return std::nullopt;
    try {
        File file(path, File::Mode::Read);
        std::array<uint8_t, kMaxJournal> bytes{};
        ByteReader r(std::span<const uint8_t>(bytes.data(), file.Read(bytes.data(), bytes.size())));
        EditJournal journal;
        const auto magic = r.bytes(kMagic.size());
        const uint8_t version = r.u8();
        const uint8_t state = r.u8();
        journal.state = static_cast<State>(state);
        journal.movieLength = r.u64();
        journal.cutFrom = r.u64();
        journal.tailLength = r.u64();
        journal.tailName = ReadName(r);
        journal.ifoName = ReadName(r);
        // A journal names files of its own folder only, and only the edit's own temporaries.
        if (!std::equal(magic.begin(), magic.end(), kMagic.begin()) || version != kVersion ||
            (journal.state != State::Prepared && journal.state != State::Committed) || r.remaining() != 0 ||
            journal.cutFrom > journal.movieLength || journal.tailLength > journal.movieLength - journal.cutFrom ||
            !IsTemporaryNameOf(journal.tailName, files.movieName) || !IsTemporaryNameOf(journal.ifoName, files.ifoName))
            Incomplete();
        return journal;
    } catch (const CWin32Exception&) {
        Incomplete();
    }
}

// A tail from byte 0 is the whole new movie file: it takes the old one's place at once. False
// where the system refuses the rename (on Windows, while a player holds the movie file open);
// the tail is then written over the file instead.
bool EditJournal::ReplaceMovie(const RecordingFiles::Paths& files, const std::wstring& tail) const
{
    if (File(tail, File::Mode::Read).Size() != tailLength)
        Incomplete();
    try {
        MoveFileReplacing(tail, files.Movie());
    } catch (const CWin32Exception&) {
        return false;
    }
    SyncFolder(files.folder);
    return true;
}

// The tail written over the movie file at cutFrom, or, where it went already, the movie file's
// length checked.
void EditJournal::CompleteMovie(const std::wstring& moviePath, const std::wstring& tail, bool tailPresent) const
{
    File movie(moviePath, File::Mode::ReadWrite);
    if (tailPresent) {
        // The data before cutFrom never changes, so the tail can be written over the file again
        // after a crash in the middle of it.
        File from(tail, File::Mode::Read);
        if (from.Size() != tailLength || movie.Size() < cutFrom)
            Incomplete();
        movie.Seek(static_cast<int64_t>(cutFrom), File::Origin::Begin);
        if (CopyBytes(from, movie, tailLength) != tailLength)
            Incomplete();
        movie.Truncate(cutFrom + tailLength);
        movie.Flush();
    } else if (movie.Size() != cutFrom + tailLength) {
        // The tail goes only once the movie file holds it.
        Incomplete();
    }
    if (!movie.Close())
        RaiseLastError();
}

void EditJournal::Complete(const RecordingFiles::Paths& files) const
{
    const std::wstring& folder = files.folder;
    const std::wstring tail = JoinPath(folder, tailName);
    const std::wstring newIfo = JoinPath(folder, ifoName);
    const std::wstring ifo = files.Ifo();
    const bool tailPresent = GetPathKind(tail) != PathKind::Missing;
    if (!tailPresent || cutFrom != 0 || !ReplaceMovie(files, tail))
        CompleteMovie(files.Movie(), tail, tailPresent);
    // The movie data is on the disk before the management information that describes it.
    if (GetPathKind(newIfo) != PathKind::Missing) {
        MoveFileReplacing(newIfo, ifo);
        SyncFolder(folder);
    }
    CopyFileReplacing(ifo, files.Bup());
    if (GetPathKind(tail) != PathKind::Missing) {
        RemoveFile(tail);
        SyncFolder(folder);
    }
    RemoveFile(files.Journal());
    RemoveJournalTemporaries(folder);
    // A backup copy that an earlier, killed completion began; while the journal stood, the
    // recording was this edit's alone.
    RemoveTemporariesOf(folder, files.bupName);
    SyncFolder(folder);
}

void EditJournal::Discard(const RecordingFiles::Paths& files) const noexcept
{
    const std::wstring& folder = files.folder;
    for (const std::wstring& name : {tailName, ifoName, std::wstring(RecordingFiles::kJournal)}) {
        if (name.empty())
            continue;  // the edit failed before it made that temporary
        try {
            DeleteFileIfExists(JoinPath(folder, name));
        } catch (...) {
            // a temporary that stays behind changes nothing of the recording
        }
    }
    RemoveJournalTemporaries(folder);
    SyncFolder(folder);
}

void EditJournal::Recover(const RecordingFiles::Paths& files)
{
    const std::optional<EditJournal> journal = Read(files);
    if (!journal) {
        // The process died while it wrote the first journal: nothing else of the edit happened.
        RemoveJournalTemporaries(files.folder);
        return;
    }
    if (journal->state == State::Prepared) {
        journal->Discard(files);
        return;
    }
    try {
        journal->Complete(files);
    } catch (const CWin32Exception&) {
        Incomplete();
    }
}

void EditJournal::RemoveLeftovers(const RecordingFiles::Paths& files)
{
    for (const std::wstring& name : ListFolder(files.folder)) {
        const bool leftover = name == RecordingFiles::kJournal || IsTemporaryNameOf(name, RecordingFiles::kJournal) ||
                              IsTemporaryNameOf(name, files.movieName) || IsTemporaryNameOf(name, files.ifoName) ||
                              IsTemporaryNameOf(name, files.bupName);
        if (leftover)
            RemoveFile(JoinPath(files.folder, name));
    }
}
