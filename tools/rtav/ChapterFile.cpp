/*
 * Writes a title and a list of chapters as FFmpeg metadata text, taking each chapter's end from
 * the start of the next.
 */
#include "ChapterFile.h"

#include <algorithm>

namespace rtavtool {

namespace {

constexpr uint64_t kTicksPer90kHz = 300;  // the chapters' time base is 1/90000 s, as PTSs count

// The format's escapes: a backslash before '=', ';', '#', '\' and a line break.
std::string Escaped(const std::string& text)
{
    std::string escaped;
    for (char c : text) {
        if (c == '=' || c == ';' || c == '#' || c == '\\' || c == '\n')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

}  // namespace

ChapterFile::ChapterFile(std::string title, std::vector<Chapter> chapters, uint64_t duration)
    : m_title(std::move(title)), m_chapters(std::move(chapters)), m_duration(duration)
{
}

void ChapterFile::Write(std::ostream& out) const
{
    out << ";FFMETADATA1\n";
    if (!m_title.empty())
        out << "title=" << Escaped(m_title) << "\n";
    for (size_t i = 0; i < m_chapters.size(); ++i) {
        const uint64_t end = i + 1 < m_chapters.size() ? m_chapters[i + 1].start : m_duration;
        // The maximum keeps END from falling before START when the duration or the next start is
        // smaller. Both are rounded down alike, so neighbouring chapters meet: a start of
        // 27,000,000 ticks gives 90000 as START and as the END before it.
        out << "\n[CHAPTER]\nTIMEBASE=1/90000\nSTART=" << m_chapters[i].start / kTicksPer90kHz
            << "\nEND=" << std::max(end, m_chapters[i].start) / kTicksPer90kHz << "\ntitle=" << Escaped(m_chapters[i].title)
            << "\n";
    }
}

}  // namespace rtavtool
