#include "platform/FileSystem.h"

#include <string>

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

void CopyFileReplacing(const std::wstring& from, const std::wstring& to)
{
    File in(from, File::Mode::Read);
    std::string bytes(static_cast<size_t>(in.Size()), '\0');
    bytes.resize(in.Read(bytes.data(), bytes.size()));
    WriteFileReplacing(to, bytes.data(), bytes.size());
}
