/*
 * Guards the recording's own files against being overwritten and puts finished output in place in
 * one step. ExamineOutput compares the target with the files in the recording's folder by device
 * and inode, not by name. ReplacingFile creates a temporary file, lets the caller fill it through
 * stream(), and gives it the final name only in Commit. Until Commit succeeds, the destructor
 * removes the temporary file.
 */
#include "OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "Commands.h"
#include "Library.h"

namespace rtavtool {

namespace {

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

constexpr time_t kSecondsPerMinute = 60;

// The moment a recording time names: in its declared zone, or as the machine's zone reads it.
timespec Moment(const ZonedTime& time)
{
    std::tm fields{};
    fields.tm_year = time.local.wYear - 1900;
    fields.tm_mon = time.local.wMonth - 1;
    fields.tm_mday = time.local.wDay;
    fields.tm_hour = time.local.wHour;
    fields.tm_min = time.local.wMinute;
    fields.tm_sec = time.local.wSecond;
    // A negative value has mktime work out itself whether summer time applied.
    fields.tm_isdst = -1;
    if (!time.utcOffset)
        return {std::mktime(&fields), 0};
    const time_t utc = ::timegm(&fields);
    // The offset is minutes east, so it is subtracted: 09:00 at +540 is 00:00 UTC, 32400 seconds
    // less. A result of -1 means no moment, and Commit tests for it.
    return {utc == -1 ? -1 : utc - *time.utcOffset * kSecondsPerMinute, 0};
}

}  // namespace

OutputState ExamineOutput(const std::string& path, const RecordingPath& recording)
{
    struct stat output {};
    // stat follows symbolic links, so a link is judged by the file it leads to.
    if (::stat(path.c_str(), &output) != 0)
        return OutputState::Absent;
    if (S_ISDIR(output.st_mode))
        return OutputState::Folder;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(recording.folder(), error)) {
        struct stat file {};
        if (::stat(entry.path().c_str(), &file) == 0 && SameFile(file, output))
            throw UsageError("refusing to write onto " + path + ": it is " + entry.path().string() +
                             ", a file of the recording");
    }
    return OutputState::File;
}

// The temporary file lies in the same folder because rename cannot cross file systems. mkstemp
// replaces the six X's in place.
ReplacingFile::ReplacingFile(std::string path) : m_path(std::move(path)), m_temporary(m_path + ".XXXXXX")
{
    const int fd = ::mkstemp(m_temporary.data());
    if (fd < 0)
        throw ToolError("cannot create " + m_temporary + ": " + std::strerror(errno));
    // mkstemp makes the file private; the output gets the mode a new file would get.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const bool moded = ::fchmod(fd, 0666 & ~mask) == 0;
    ::close(fd);
    m_stream.open(m_temporary, std::ios::binary | std::ios::trunc);
    if (!moded || !m_stream)
        throw ToolError("cannot create " + m_temporary);
}

ReplacingFile::~ReplacingFile()
{
    if (!m_committed) {
        m_stream.close();
        ::unlink(m_temporary.c_str());
    }
}

void ReplacingFile::Commit(const std::optional<ZonedTime>& modified)
{
    // Closing flushes the last buffered bytes; a failure there sets the stream's state, which the
    // next check of m_stream sees. It also comes before the time is set, as a later write would
    // change that time again.
    m_stream.close();
    const int fd = ::open(m_temporary.c_str(), O_RDONLY | O_CLOEXEC);
    bool written = fd >= 0 && m_stream;
    // The access time is left as it is; the rename keeps both. A time that names no moment
    // leaves the file's own.
    if (const timespec moment = modified ? Moment(*modified) : timespec{-1, 0}; written && moment.tv_sec != -1) {
        const timespec times[2] = {{0, UTIME_OMIT}, moment};
        written = ::futimens(fd, times) == 0;
    }
    // The data must reach the disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    written = written && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!written || ::rename(m_temporary.c_str(), m_path.c_str()) != 0)
        throw ToolError("cannot write " + m_path + ": " + std::strerror(errno));
    m_committed = true;
}

}  // namespace rtavtool
