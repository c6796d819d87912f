// The chapters of an extracted file as an FFmpeg metadata file (";FFMETADATA1"), which ffmpeg
// takes as a second input to carry them into a container that keeps chapters:
//   ffmpeg -i x.mpg -i x.ffmeta -map_metadata 1 -map_chapters 1 -c copy x.mkv
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace rtavtool {

struct Chapter {
    uint64_t start = 0;  // 27 MHz ticks from the start of the file
    std::string title;
};

class ChapterFile {
public:
    // Chapters in order of their starts; each lasts until the next one starts, the last until
    // `duration`.
    ChapterFile(std::string title, std::vector<Chapter> chapters, uint64_t duration);

    void Write(std::ostream& out) const;

private:
    std::string m_title;
    std::vector<Chapter> m_chapters;
    uint64_t m_duration;
};

}  // namespace rtavtool
