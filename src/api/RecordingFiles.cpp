#include "api/RecordingFiles.h"

#include "io/Path.h"
#include "platform/FileSystem.h"
#include "platform/Win32Exception.h"
#include "rtav/rtav.h"

namespace RecordingFiles {

void RefuseLinks(const std::wstring& folder, std::initializer_list<const wchar_t*> names)
{
    for (const wchar_t* name : names)
        if (IsSymbolicLink(JoinPath(folder, name)))
            RaiseError(RTAV_E_LINK_REFUSED);
}

}  // namespace RecordingFiles
