#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "Library.h"
#include "MovieCompaction.h"

namespace rtavtool {
namespace {

Vob MakeVob(int number, uint32_t start, uint32_t count, uint64_t ptm)
{
    Vob v;
    v.number = number;
    v.startSector = start;
    v.sectorCount = count;
    v.startPtm = ptm;
    v.endPtm = ptm + 1000;
    v.recorded.wYear = 2026;
    return v;
}

TEST(MovieCompaction, RemovedVobsAreFoundByTheirPlace)
{
    const std::vector<Vob> before = {MakeVob(1, 0, 10, 0), MakeVob(2, 10, 20, 5000), MakeVob(3, 30, 5, 9000)};
    const std::vector<Vob> middleGone = {MakeVob(1, 0, 10, 0), MakeVob(2, 10, 5, 9000)};
    const auto removed = RemovedSectors(before, middleGone);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].first, 10u);
    EXPECT_EQ(removed[0].count, 20u);
    EXPECT_TRUE(RemovedSectors(before, before).empty());
    EXPECT_EQ(RemovedSectors(before, {}).size(), 3u);
}

TEST(MovieCompaction, VobsThatDidNotMoveAsExpectedAreRefused)
{
    const std::vector<Vob> before = {MakeVob(1, 0, 10, 0), MakeVob(2, 10, 20, 5000)};
    EXPECT_THROW(RemovedSectors(before, {MakeVob(1, 10, 20, 5000)}), ToolError);  // start not lowered
    EXPECT_THROW(RemovedSectors(before, {MakeVob(1, 0, 7, 123)}), ToolError);     // a VOB never seen
}

TEST(MovieCompaction, TheShortenedMovieLacksExactlyTheRemovedSectors)
{
    const auto dir = std::filesystem::temp_directory_path() / ("rtav-compaction-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto movie = dir / "VR_MOVIE.VRO";
    {
        std::ofstream out(movie, std::ios::binary);
        for (int sector = 0; sector < 8; ++sector)
            out << std::string(2048, static_cast<char>('a' + sector));
    }
    const auto shortened = WriteCompactedMovie(movie, {{1, 2}, {6, 1}});
    std::ifstream in(shortened, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 5u * 2048);
    std::string first;
    for (size_t sector = 0; sector < 5; ++sector)
        first += bytes[sector * 2048];
    EXPECT_EQ(first, "adefh");
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace rtavtool
