// The recording side of the handle: collecting programs and writing them.
#include <algorithm>

#include "api/Brisol.h"
#include "api/Pgc.h"
#include "api/Win32Exception.h"
#include "ifo/RtrVmg.h"
#include "io/Path.h"
#include "io/ProgressCallback.h"
#include "platform/FileSystem.h"
#include "platform/Text.h"

namespace {

void ReportPhase(CBrisolProgressCallback& progress, int phase)
{
    progress.SetPhase(phase);
    if (!progress.Report(0))
        RaiseError(RTAV_E_ABORTED);
}

// A text that no recording could store is refused at once; whether the recording's own set
// holds it is known only when the write has read the recording.
std::wstring StorableText(const char* utf8)
{
    std::wstring text = utf8 ? Utf8ToWide(utf8) : std::wstring();
    switch (CRtrVmg::FitInAnyCharSet(text)) {
    case TextFit::Whole: return text;
    case TextFit::TooLong: RaiseError(Win32Error::InvalidParameter);
    case TextFit::Unrepresentable: break;
    }
    RaiseError(RTAV_E_TEXT_UNREPRESENTABLE);
}

}  // namespace

void CBrisol::AddProgram(const RtavProgramInfo* program, const RtavSourceInfo* source)
{
    std::wstring primary = StorableText(program->primaryText);
    std::wstring secondary = StorableText(program->secondaryText);
    m_programs.push_back(std::make_unique<CPgc>(m_pVmg.get(), m_pVmg->m_pOrgPgci.get(), std::move(primary),
                                                std::move(secondary)));
    // A refused source leaves the program in the job without a VOB.
    m_programs.back()->AddVob(source);
}

void CBrisol::WriteRecording(const RtavManufacturerInfo* maker, const wchar_t* destination, RtavProgressProc proc,
                             intptr_t value)
{
    if (!FolderExists(destination))
        RaiseError(RTAV_E_NO_DESTINATION);
    m_strFolder = JoinPath(destination, L"DVD_RTAV");
    CBrisolProgressCallback progress(proc, value);

    // Every write starts from a fresh tree, so a second write never doubles the file's tables;
    // the recording already in the folder is read into it and the job is added behind it.
    ResetTree();
    const std::wstring ifo = JoinPath(m_strFolder, L"VR_MANGR.IFO");
    const bool existing = FileExists(ifo);
    if (existing) {
        ReportPhase(progress, RTAV_PHASE_READ);
        m_pVmg->ReadFromFile(ifo);
        LinkJobToTree();
    }
    SettleCharSet(existing);
    if (!FolderExists(m_strFolder))
        CreateFolder(m_strFolder);
    for (auto& program : m_programs)
        program->WriteProgram(m_strFolder, progress);

    ReportPhase(progress, RTAV_PHASE_WRITE);
    m_pVmg->m_pMnfit->SetManufacturerInfo(maker->id, maker->idLength, maker->data, maker->dataLength);
    m_pVmg->WriteToFile(ifo);
    CopyFileReplacing(ifo, JoinPath(m_strFolder, L"VR_MANGR.BUP"));
}

bool CBrisol::TreeHoldsJobTexts() const
{
    return std::all_of(m_programs.begin(), m_programs.end(), [&](const auto& program) {
        return m_pVmg->HoldsTexts(program->m_strPrimaryText, program->m_strSecondaryText);
    });
}

// An existing recording keeps the character set its texts are in; a new one takes the Japanese
// set where that holds every text, else ISO 8859-1.
void CBrisol::SettleCharSet(bool existing)
{
    if (!existing && !TreeHoldsJobTexts())
        m_pVmg->m_nCharSet = CRtrVmg::kCharSetLatin1;
    if (!TreeHoldsJobTexts())
        RaiseError(RTAV_E_TEXT_UNREPRESENTABLE);
}
