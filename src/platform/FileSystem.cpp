#include "platform/FileSystem.h"

#include <algorithm>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <process.h>
#else
#include <unistd.h>
#endif

#include "platform/Errors.h"
#include "platform/File.h"

void WriteFileReplacing(const std::wstring& path, const void* bytes, size_t size)
{
    const std::wstring temporary = path + L".tmp";
    try {
        File out(temporary, File::Mode::CreateAlways);
        out.Write(bytes, size);
        out.Flush();
        if (!out.Close())
            RaiseLastError();
        MoveFileReplacing(temporary, path);
    } catch (...) {
        try {
            RemoveFile(temporary);
        } catch (...) {
            // the temporary file never came to be; the first failure is the one to report
        }
        throw;
    }
    const size_t separator = path.rfind(kPathSeparator);
    SyncFolder(separator == std::wstring::npos ? std::wstring(L".") : path.substr(0, separator + 1));
}

File CreateTemporaryBeside(const std::wstring& path, std::wstring& temporary)
{
#if defined(_WIN32)
    const unsigned long pid = static_cast<unsigned long>(::_getpid());
#else
    const unsigned long pid = static_cast<unsigned long>(::getpid());
#endif
    static unsigned counter = 0;
    for (;;) {
        temporary = path + L"." + std::to_wstring(pid) + L"." + std::to_wstring(counter++) + L".tmp";
        if (GetPathKind(temporary) == PathKind::Missing)
            return File(temporary, File::Mode::CreateAlways);
    }
}

uint64_t CopyBytes(File& from, File& to, uint64_t count)
{
    constexpr uint64_t kPiece = uint64_t{1} << 20;
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min(count, kPiece)));
    uint64_t copied = 0;
    while (copied < count) {
        const size_t got = from.Read(buffer.data(), static_cast<size_t>(std::min(count - copied, kPiece)));
        to.Write(buffer.data(), got);
        copied += got;
        if (got == 0)
            break;
    }
    return copied;
}

void CopyFileReplacing(const std::wstring& from, const std::wstring& to)
{
    File in(from, File::Mode::Read);
    std::string bytes(static_cast<size_t>(in.Size()), '\0');
    bytes.resize(in.Read(bytes.data(), bytes.size()));
    WriteFileReplacing(to, bytes.data(), bytes.size());
}
