// The recording side of the handle: collecting programs and writing them.
#include "api/Brisol.h"
#include "api/Pgc.h"
#include "api/Win32Exception.h"
#include "ifo/RtrVmg.h"
#include "io/Path.h"
#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/Text.h"

namespace {

// Builds the program's VOB source. Sources are examined by the recording subsystem; until it is
// present, known kinds are not available.
void CreateVob(const RtavSourceInfo* source)
{
    if (static_cast<uint32_t>(source->kind) > RTAV_SOURCE_ES_CALLBACK)
        RaiseError(RTAV_E_BAD_SOURCE);
    RaiseError(Win32Error::CallNotImplemented);
}

}  // namespace

void CBrisol::AddProgram(const RtavProgramInfo* program, const RtavSourceInfo* source)
{
    const std::wstring secondary = program->secondaryText ? Utf8ToWide(program->secondaryText) : std::wstring();
    m_programs.push_back(std::make_unique<CPgc>(m_pVmg.get(), nullptr, Utf8ToWide(program->primaryText), secondary));
    // A refused source leaves the program in the job without a VOB.
    CreateVob(source);
}

void CBrisol::WriteRecording(const RtavManufacturerInfo*, const wchar_t* destination, RtavProgressProc, intptr_t)
{
    if (!FolderExists(destination))
        RaiseError(RTAV_E_NO_DESTINATION);
    m_strFolder = JoinPath(destination, L"DVD_RTAV");
    if (!FolderExists(m_strFolder))
        CreateFolder(m_strFolder);
    RaiseError(Win32Error::CallNotImplemented);
}
