#include "repair/RecordingRebuild.h"

#include <algorithm>
#include <optional>
#include <span>

#include "es/MpegParser.h"
#include "ifo/RtrVmg.h"
#include "mux/Vob.h"
#include "platform/File.h"
#include "platform/Win32Exception.h"
#include "repair/MovieScan.h"
#include "repair/VobGrouping.h"
#include "tolvane/PackFields.h"

namespace {

// The head of a VOB that the parser reads its stream headers from: 2 MiB, over a second of
// video with the audio beside it.
constexpr uint32_t kHeadPacks = 1024;

// The attribute words of the streams of the VOB from pack `firstPack` on, as the parser reads
// them from its head; none when it does not find both a video and an audio stream.
std::optional<CVob::StreamAttributes> StreamsAt(File& movie, uint32_t firstPack, uint32_t packs)
{
    std::vector<uint8_t> head(size_t{std::min(packs, kHeadPacks)} * Ps::kPackSize);
    movie.Seek(static_cast<int64_t>(firstPack) * static_cast<int64_t>(Ps::kPackSize), File::Origin::Begin);
    head.resize(movie.Read(head.data(), head.size()));
    CMpegParser parser;
    if (!parser.Open(head) || parser.GetStreamType() != MPS_STREAM_PROGRAM || !parser.HasVideo() || !parser.HasAudio())
        return std::nullopt;
    return CVob::AttributesOf(parser.GetVideoInfo(), parser.GetAudioInfo());
}

class CRebuild {
public:
    explicit CRebuild(CRtrVmg& vmg) : m_vmg(vmg) {}

    // Adds the VOB of `vobus` with streams of `attributes`, its program and its cell; false,
    // adding nothing, when the tables are full.
    bool AddVob(std::span<const ScannedVobu> vobus, const CVob::StreamAttributes& attributes)
    {
        CMAvfit& avfit = *m_vmg.m_pMAvfit;
        if (avfit.m_pMAvfi->m_listVobi.size() == CMAvfi::kMaxVobs ||
            (!avfit.FindSti(attributes.video, attributes.audio) && avfit.m_listSti.size() == CMAvfit::kMaxSti))
            return false;
        CMVobi* vobi = avfit.m_pMAvfi->AddVobi(avfit.FindOrAddSti(attributes.video, attributes.audio));
        vobi->m_pMVobGi->m_recTime = vobus.front().rdi.recorded;
        std::vector<_tagMuxVobu> table = VobuTable(vobus);
        ApplyVobuTable(*vobi, {static_cast<uint32_t>(table.size() - 1), table.data()});
        CPgci& pgc = *m_vmg.m_pOrgPgci;
        if (pgc.m_listPgi.size() < CPgci::kMaxPrograms)
            m_program = pgc.CreatePgi(nullptr, nullptr);
        pgc.CreateMovieCell(m_program, vobi)->AddEntryPoint(vobi->m_pMVobGi->m_nStartPtm);
        return true;
    }

private:
    CRtrVmg& m_vmg;
    CPgi* m_program = nullptr;
};

}  // namespace

RebuiltRecording RebuildFromMovie(const std::wstring& moviePath)
{
    const MovieScan scan = ScanMovie(moviePath);
    RebuiltRecording result;
    result.vmg = std::make_unique<CRtrVmg>();
    result.vmg->Initialize();
    result.droppedVobus = scan.droppedVobus;
    File movie(moviePath, File::Mode::Read);
    CRebuild rebuild(*result.vmg);
    const std::span<const ScannedVobu> vobus(scan.vobus);
    const std::vector<VobuRun> runs = GroupIntoVobs(vobus);
    for (const VobuRun& run : runs) {
        const std::span<const ScannedVobu> vob = vobus.subspan(run.first, run.count);
        const uint32_t packs = vob.back().firstPack + vob.back().packs - vob.front().firstPack;
        const auto attributes = StreamsAt(movie, vob.front().firstPack, packs);
        if (!attributes || !rebuild.AddVob(vob, *attributes)) {
            result.droppedVobus += static_cast<uint32_t>(vobus.size() - run.first);
            break;
        }
        ++result.vobs;
    }
    if (result.vobs == 0)
        RaiseError(RTAV_E_NOTHING_RECOVERED);
    for (const auto& vobi : result.vmg->m_pMAvfit->m_pMAvfi->m_listVobi)
        result.duration += vobi->m_pMVobGi->m_nEndPtm - vobi->m_pMVobGi->m_nStartPtm;
    result.describedBytes = result.vmg->m_pMAvfit->m_pMAvfi->GetDescribedSectors() * Ps::kPackSize;
    result.droppedBytes = scan.fileBytes - result.describedBytes;
    return result;
}
