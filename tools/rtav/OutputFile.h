// The files extract writes: never onto a file of the recording, whatever path names it; each
// written beside its place and renamed into it once complete, so that a failed extract leaves
// the file it would have replaced (or none).
#pragma once

#include <fstream>
#include <optional>
#include <string>

#include "RecordingPath.h"
#include "rtav/rtav.h"

namespace rtavtool {

enum class OutputState { Absent, File, Folder };

// A recording time with the zone it is a local time of: the offset from UTC (minutes east) the
// recording declares, or none for the machine's zone.
struct ZonedTime {
    RtavSystemTime local{};
    std::optional<int> utcOffset;
};

// What is at `path` already: UsageError when it is a file of the recording (through links, hard
// links or any spelling of its path).
OutputState ExamineOutput(const std::string& path, const RecordingPath& recording);

// A file written under a temporary name beside `path` and renamed over it by Commit; removed
// when it is destroyed uncommitted.
class ReplacingFile {
public:
    explicit ReplacingFile(std::string path);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    const std::string& path() const { return m_path; }
    std::ostream& stream() { return m_stream; }

    // The whole file on the disk first, then under its name, modified at the moment `modified`
    // names when given.
    void Commit(const std::optional<ZonedTime>& modified);

private:
    std::string m_path;
    std::string m_temporary;
    std::ofstream m_stream;
    bool m_committed = false;
};

}  // namespace rtavtool
