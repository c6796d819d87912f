#include "platform/FileSystem.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "platform/Errors.h"
#include "platform/File.h"
#include "platform/Win32Exception.h"

namespace {

constexpr wchar_t kTemporarySuffix[] = L".tmp";

}  // namespace

File CreateTemporaryBeside(const std::wstring& path, std::wstring& temporary)
{
    // Counted across the process, so that two handles saving at once never pick the same name.
    static std::atomic<uint32_t> next{0};
    const std::wstring stem = path + L'.' + std::to_wstring(CurrentProcessId()) + L'.';
    for (;;) {
        temporary = stem + std::to_wstring(next++) + kTemporarySuffix;
        try {
            return File(temporary, File::Mode::CreateNew);
        } catch (const CWin32Exception& e) {
            // Someone else's file (or a planted link) has the name: it stays as it is.
            if (e.m_dwError != Win32Error::AlreadyExists)
                throw;
        }
    }
}

bool IsTemporaryNameOf(const std::wstring& name, const std::wstring& base)
{
    const std::wstring stem = base + L'.';
    const std::wstring suffix = kTemporarySuffix;
    return name.rfind(stem, 0) == 0 && name.size() >= suffix.size() &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
           name.find_first_of(L"/\\") == std::wstring::npos && name.find(L"..") == std::wstring::npos;
}

std::vector<uint8_t> ReadFileBytes(const std::wstring& path)
{
    File in(path, File::Mode::Read);
    std::vector<uint8_t> bytes(static_cast<size_t>(in.Size()));
    bytes.resize(in.Read(bytes.data(), bytes.size()));
    return bytes;
}

void WriteFileReplacing(const std::wstring& path, const void* bytes, size_t size)
{
    std::wstring temporary;
    File out = CreateTemporaryBeside(path, temporary);
    try {
        out.Write(bytes, size);
        out.Flush();
        if (!out.Close())
            RaiseLastError();
        MoveFileReplacing(temporary, path);
    } catch (...) {
        out.Close();
        try {
            RemoveFile(temporary);
        } catch (...) {
            // the first failure is the one to report
        }
        throw;
    }
    const size_t separator = path.rfind(kPathSeparator);
    SyncFolder(separator == std::wstring::npos ? std::wstring(L".") : path.substr(0, separator + 1));
}

uint64_t CopyBytes(File& from, File& to, uint64_t count)
{
    // Piece by piece, each sent on its way to the disk once copied, so that the flush that makes
    // a copy durable finds little left to write rather than all of it.
    constexpr uint64_t kPiece = uint64_t{32} << 20;
    const uint64_t start = to.Seek(0, File::Origin::Current);
    std::vector<uint8_t> buffer;
    uint64_t copied = 0;
    while (copied < count) {
        const uint64_t piece = std::min(count - copied, kPiece);
        uint64_t done = from.CopyTo(to, piece);
        if (done < piece) {
            // Where the system cannot copy (or stopped early), reads and writes do the rest.
            buffer.resize(static_cast<size_t>(std::min(piece - done, uint64_t{1} << 20)));
            while (done < piece) {
                const size_t want = static_cast<size_t>(std::min<uint64_t>(piece - done, buffer.size()));
                const size_t got = from.Read(buffer.data(), want);
                if (got == 0)
                    return copied + done;
                to.Write(buffer.data(), got);
                done += got;
            }
        }
        to.StartWriteBack(start + copied, piece);
        copied += piece;
    }
    return copied;
}

void CopyFileReplacing(const std::wstring& from, const std::wstring& to)
{
    const std::vector<uint8_t> bytes = ReadFileBytes(from);
    WriteFileReplacing(to, bytes.data(), bytes.size());
}
