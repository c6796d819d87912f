#include "api/RecordingFiles.h"

#include "io/Path.h"
#include "platform/FileSystem.h"
#include "platform/Win32Exception.h"
#include "rtav/rtav.h"

namespace RecordingFiles {
namespace {

// Puts the previous VR_MANGR.IFO back (or removes one that was not there); false when that
// failed.
bool RestoreManagementFile(const std::wstring& ifo, bool hadIfo, const std::vector<uint8_t>& previous) noexcept
{
    try {
        if (hadIfo)
            WriteFileReplacing(ifo, previous.data(), previous.size());
        else
            RemoveFile(ifo);
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

void RefuseLinks(const std::wstring& folder, std::initializer_list<const wchar_t*> names)
{
    for (const wchar_t* name : names)
        if (IsSymbolicLink(JoinPath(folder, name)))
            RaiseError(RTAV_E_LINK_REFUSED);
}

void ReplaceManagementFiles(const std::wstring& folder, const std::vector<uint8_t>& management, bool& ifoReplaced)
{
    const std::wstring ifo = JoinPath(folder, kIfo);
    const bool hadIfo = FileExists(ifo);
    const std::vector<uint8_t> previous = hadIfo ? ReadFileBytes(ifo) : std::vector<uint8_t>();
    ifoReplaced = false;
    WriteFileReplacing(ifo, management.data(), management.size());
    ifoReplaced = true;
    try {
        WriteFileReplacing(JoinPath(folder, kBup), management.data(), management.size());
    } catch (...) {
        ifoReplaced = !RestoreManagementFile(ifo, hadIfo, previous);
        throw;
    }
}

}  // namespace RecordingFiles
