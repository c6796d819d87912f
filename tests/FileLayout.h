// Where a file's bytes lie on the device and whether its file system can take blocks out of a
// file in place, asked of the system directly (Linux only), so that tests can tell a file whose
// data was moved without copying from one whose data was written anew.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#if defined(__linux__)
#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include "TestFolder.h"

// The device offset of the byte at `offset` of `file`; nullopt where the file system does not
// tell (or the byte is in no extent).
inline std::optional<uint64_t> DeviceOffset(const std::filesystem::path& file, uint64_t offset)
{
#if defined(__linux__)
    const int fd = ::open(file.c_str(), O_RDONLY);
    if (fd < 0)
        return std::nullopt;
    std::vector<uint64_t> request((sizeof(fiemap) + sizeof(fiemap_extent)) / sizeof(uint64_t) + 1);
    auto* map = reinterpret_cast<fiemap*>(request.data());
    map->fm_start = offset;
    map->fm_length = 1;
    map->fm_flags = FIEMAP_FLAG_SYNC;
    map->fm_extent_count = 1;
    const bool mapped = ::ioctl(fd, FS_IOC_FIEMAP, map) == 0 && map->fm_mapped_extents == 1;
    ::close(fd);
    if (!mapped)
        return std::nullopt;
    const fiemap_extent& extent = map->fm_extents[0];
    return extent.fe_physical + (offset - extent.fe_logical);
#else
    (void)file;
    (void)offset;
    return std::nullopt;
#endif
}

// Takes [offset, offset + length) out of `file` in place (FALLOC_FL_COLLAPSE_RANGE); false where
// the file system refuses.
inline bool CollapseFile(const std::filesystem::path& file, uint64_t offset, uint64_t length)
{
#if defined(__linux__) && defined(FALLOC_FL_COLLAPSE_RANGE)
    const int fd = ::open(file.c_str(), O_RDWR);
    const bool collapsed = fd >= 0 && ::fallocate(fd, FALLOC_FL_COLLAPSE_RANGE, static_cast<off_t>(offset),
                                                  static_cast<off_t>(length)) == 0;
    if (fd >= 0)
        ::close(fd);
    return collapsed;
#else
    (void)file;
    (void)offset;
    (void)length;
    return false;
#endif
}

// Whether the file system under `folder` takes a block out of the middle of a file in place.
inline bool FileSystemCollapses(const std::filesystem::path& folder)
{
    constexpr uint64_t kBlock = 65536;  // a multiple of every block size in use
    const std::filesystem::path probe = folder / "collapse-probe";
    WriteBytes(probe, std::vector<uint8_t>(3 * kBlock, 1));
    const bool collapses = CollapseFile(probe, kBlock, kBlock);
    std::filesystem::remove(probe);
    return collapses;
}
