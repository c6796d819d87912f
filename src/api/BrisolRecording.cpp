// The recording side of the handle: collecting programs and writing them.
#include "api/Brisol.h"
#include "api/Pgc.h"
#include "api/Win32Exception.h"
#include "ifo/RtrVmg.h"
#include "io/Path.h"
#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/Text.h"


void CBrisol::AddProgram(const RtavProgramInfo* program, const RtavSourceInfo* source)
{
    const std::wstring secondary = program->secondaryText ? Utf8ToWide(program->secondaryText) : std::wstring();
    m_programs.push_back(std::make_unique<CPgc>(m_pVmg.get(), nullptr, Utf8ToWide(program->primaryText), secondary));
    // A refused source leaves the program in the job without a VOB.
    m_programs.back()->AddVob(source);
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
