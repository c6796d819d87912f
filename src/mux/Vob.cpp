#include "mux/Vob.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>

#include "es/MpegParser.h"
#include "es/SourceIdentity.h"
#include "es/SplitFile.h"
#include "format/AudioHeaders.h"
#include "format/StreamIds.h"
#include "ifo/RtrVmg.h"
#include "io/OutputStream.h"
#include "io/ProgressCallback.h"
#include "mux/AudioKind.h"
#include "mux/Mux.h"
#include "mux/MuxSetup.h"
#include "mux/PackRate.h"
#include "mux/Require.h"
#include "mux/VideoLimits.h"
#include "quessa/quessa.h"
#include "platform/Errors.h"
#include "platform/Win32Exception.h"
#include "tolvane/tolvane.h"

namespace {

using VideoLimits::kFramePeriod525;
using VideoLimits::kFramePeriod625;
constexpr int kMpegAudioModeDual = MpegAudio::kModeDualChannel;
constexpr int kNoConversion = -1;

constexpr uint32_t Unsigned(int32_t v) { return static_cast<uint32_t>(v); }

using SourceCheck::Require;

bool IsAspect(const RtavVideoInfo& v, int num, int den)
{
    return v.displayAspectDenominator > 0 &&
           int64_t{v.displayAspectNumerator} * den == int64_t{v.displayAspectDenominator} * num;
}

// The highest video rate that the packs carry beside the audio, for the remedy of a rate too
// high; the format's limit when the audio is of no kind a recording takes (its check refuses it).
uint32_t FittingRate(const RtavVideoInfo& v, const RtavAudioInfo& audio, uint32_t limit)
{
    try {
        return std::min(limit, PackRate::MaxVideoBitRate(audio, v.framePeriod));
    } catch (const CWin32Exception&) {
        return limit;
    }
}

void CheckBitRate(const RtavVideoInfo& v, const RtavAudioInfo& audio, uint32_t limit)
{
    Require(Unsigned(v.bitRate) <= limit, RTAV_E_VIDEO_BIT_RATE,
            [&] { return VideoLimits::BitRate(v, limit, FittingRate(v, audio, limit)); });
}

void CheckMpeg1Video(const RtavVideoInfo& v, const RtavAudioInfo& audio, bool lines625)
{
    CheckBitRate(v, audio, VideoLimits::kMpeg1MaxBitRate);
    const auto size = [&] { return VideoLimits::Size(v, lines625); };
    Require(v.width == VideoLimits::kHalfWidth, RTAV_E_VIDEO_SIZE, size);
    Require(v.height == VideoLimits::FullHeight(lines625) / 2, RTAV_E_VIDEO_SIZE, size);
    const uint8_t pel = v.pelAspectRatioCode;
    const bool aspect = lines625 ? (pel == VideoLimits::kMpeg1Pel625Normal || pel == VideoLimits::kMpeg1Pel625Wide)
                                 : (pel == VideoLimits::kMpeg1Pel525Normal || pel == VideoLimits::kMpeg1Pel525Wide);
    Require(aspect, RTAV_E_VIDEO_ASPECT, [&] { return VideoLimits::Aspect(v, lines625); });
}

void CheckMpeg2Video(const RtavVideoInfo& v, const RtavAudioInfo& audio, bool lines625)
{
    CheckBitRate(v, audio, VideoLimits::kMpeg2MaxBitRate);
    const int fullHeight = VideoLimits::FullHeight(lines625);
    const auto& widths = VideoLimits::kMpeg2Widths;
    // 352 wide at half height (352x240, 352x288) is the format's resolution code 3.
    const bool sized = (v.height == fullHeight && std::find(widths.begin(), widths.end(), v.width) != widths.end()) ||
                       (v.width == VideoLimits::kHalfWidth && v.height == fullHeight / 2);
    Require(sized, RTAV_E_VIDEO_SIZE, [&] { return VideoLimits::Size(v, lines625); });
    Require(IsAspect(v, 4, 3) || IsAspect(v, 16, 9), RTAV_E_VIDEO_ASPECT,
            [&] { return VideoLimits::Aspect(v, lines625); });
    Require((v.profile == 1 || v.profile == 2) && v.level == 2, RTAV_E_VIDEO_CODING,
            [&] { return VideoLimits::Coding(v); });
}

}  // namespace

CVob::CVob(CRtrVmg* vmg) : m_pVmg(vmg) { m_convertedAudioInfo.kind = kNoConversion; }

void CVob::Configure(const RtavSourceInfo* source)
{
    LoadSource(source);
    if (source->entryCount > 0) {
        // A count without its times is a host error, not something to read through.
        Require(source->entries != nullptr, static_cast<int>(Win32Error::InvalidParameter));
        // The cell's start is its first entry point, so the host's entries leave one place free.
        Require(static_cast<size_t>(source->entryCount) < CMCi::kMaxEntryPoints, RTAV_E_TABLE_FULL);
        m_entries.assign(source->entries, source->entries + source->entryCount);
        // Refused now, not after the VOB was written: a time before the start, or past the
        // end where the source's duration is known.
        for (const int64_t entry : m_entries)
            Require(entry >= 0 && (m_nDuration <= 0 || entry <= m_nDuration), RTAV_E_BAD_SOURCE);
    }
    if (m_audioInfo.kind == RTAV_AUDIO_MPEG && source->convertToLpcm == 1) {
        m_convertedAudioInfo = RtavAudioInfo{};
        m_convertedAudioInfo.kind = RTAV_AUDIO_LPCM;
        m_convertedAudioInfo.streamId = StreamId::PrivateStream1;
        m_convertedAudioInfo.subStreamId = SubStreamId::LpcmFirst;
        m_convertedAudioInfo.samplingFrequency = m_audioInfo.samplingFrequency;
        // The decoder always delivers two channels, so the recorded LPCM is two-channel.
        m_convertedAudioInfo.channels = 2;
        m_convertedAudioInfo.bitsPerSample = 16;
        m_convertedAudioInfo.lpcmFlags = m_audioInfo.mode == kMpegAudioModeDual ? 1 : 0;
    }
    CheckVideo();
    CheckAudio();
    CheckTotalRate();
}

const RtavAudioInfo& CVob::GetAudioInfo() const
{
    return m_convertedAudioInfo.kind != kNoConversion ? m_convertedAudioInfo : m_audioInfo;
}

void CVob::CheckVideo() const
{
    const RtavVideoInfo& v = m_videoInfo;
    Require(v.framePeriod == kFramePeriod525 || v.framePeriod == kFramePeriod625, RTAV_E_VIDEO_FRAME_RATE,
            [&] { return VideoLimits::FrameRate(v); });
    Require(v.mpegVersion == 1 || v.mpegVersion == 2, RTAV_E_VIDEO_FORMAT);
    const bool lines625 = v.framePeriod == kFramePeriod625;
    if (v.mpegVersion == 1)
        CheckMpeg1Video(v, GetAudioInfo(), lines625);
    else
        CheckMpeg2Video(v, GetAudioInfo(), lines625);
}

void CVob::CheckAudio() const
{
    const RtavAudioInfo& a = GetAudioInfo();
    Require(a.samplingFrequency == VideoLimits::kSamplingFrequency, RTAV_E_AUDIO_SAMPLING_RATE,
            [&] { return VideoLimits::SamplingFrequency(a); });
    AudioKind::Of(a.kind).check(a);
}

void CVob::CheckTotalRate() const
{
    const RtavAudioInfo& a = GetAudioInfo();
    const uint32_t limit = PackRate::MaxVideoBitRate(a, m_videoInfo.framePeriod);
    if (Unsigned(m_videoInfo.bitRate) <= limit)
        return;
    const auto kbps = [](uint32_t bits) { return std::to_string(bits / 1000) + " kbit/s"; };
    throw CDetailedError(static_cast<uint32_t>(RTAV_E_TOTAL_BIT_RATE),
                         "video " + kbps(Unsigned(m_videoInfo.bitRate)) + " with audio " +
                             kbps(AudioKind::Of(a.kind).bitRate(a)) + "; beside this audio the packs carry at most " +
                             kbps(limit) + " of video");
}

CVob::StreamAttributes CVob::GetStreamAttributes() const { return AttributesOf(m_videoInfo, GetAudioInfo()); }

CVob::StreamAttributes CVob::AttributesOf(const RtavVideoInfo& v, const RtavAudioInfo& a)
{
    const bool mpeg2 = v.mpegVersion == 2;
    const bool wide = mpeg2 ? IsAspect(v, 16, 9) : (v.pelAspectRatioCode == 3 || v.pelAspectRatioCode == 6);
    VobVideoAttr video;
    video.Set(mpeg2, v.framePeriod == kFramePeriod625, wide, Unsigned(v.width), Unsigned(v.height));

    const AudioKind& kind = AudioKind::Of(a.kind);
    const unsigned channelCode = kind.isDualMono(a) ? VobAudioAttr::kChannelsDualMono : Unsigned(a.channels) - 1;
    const unsigned kbps = kind.attributeRate(a) / 1000;
    VobAudioAttr audio;
    audio.Set(VobAudioAttr::CodingOf(a.kind), channelCode, kbps);
    return {video.m_wValue, audio.m_dwValue};
}

CMVobi* CVob::CreateVobi()
{
    const StreamAttributes attributes = GetStreamAttributes();
    m_pSti = m_pVmg->m_pMAvfit->FindOrAddSti(attributes.video, attributes.audio);
    m_pVobi = m_pVmg->m_pMAvfit->m_pMAvfi->AddVobi(m_pSti);
    return m_pVobi;
}

void CVob::Record(const std::wstring& movie, CBrisolProgressCallback& progress, const CellMaker& addCell)
{
    CreateVobi();
    const std::unique_ptr<CMuxSetup> setup = CreateMuxSetup();
    int64_t before = 0;  // 27 MHz: the part of the source that earlier VOBs hold
    for (bool first = true;; first = false) {
        Multiplex(movie, progress, *setup, first);
        const bool goesOn = setup->GoesOn();
        AddEntryPoints(addCell(m_pVobi), before, !goesOn);
        if (!goesOn)
            return;
        before += static_cast<int64_t>(m_pVobi->m_pMVobGi->m_nEndPtm - m_pVobi->m_pMVobGi->m_nStartPtm);
        m_videoInfo = setup->NextVideoInfo();
        CheckVideo();
        CreateVobi();
    }
}

void CVob::Multiplex(const std::wstring& moviePath, CBrisolProgressCallback& progress, CMuxSetup& setup, bool first)
{
    progress.SetPhase(RTAV_PHASE_MULTIPLEX);
    progress.SetVobNumber(static_cast<int>(m_pVobi->GetNumber()));
    CMux mux;
    mux.Prepare();
    mux.SetMode(MUX_MODE_VOBU_TABLE);
    // Every RDI pack carries the VOB's recording time as the management information stores it,
    // so that the movie file alone still dates its VOBs.
    RtavSystemTime recorded;
    m_pVobi->m_pMVobGi->m_recTime.ToSystemTime(&recorded);
    mux.SetRecordingTime(recorded);
    // Each VOB is appended behind what the movie file holds, also from earlier recordings.
    CBrisolFileOutputStream movie(moviePath, FileOpen::OpenAlways,
                                  FileOpen::FlagNoBuffering | FileOpen::AttributeNormal);
    mux.SetOutput(&movie, CMux::Writing::InBackground);
    if (first)
        setup.ConnectStreams(mux);
    else
        setup.ConnectNextVob(mux, m_videoInfo);
    mux.Run(&progress);
    const _tagMuxVobuTable* table = mux.GetVobuTable();
    Require(table != nullptr && table->entries != nullptr, RTAV_E_MUX_FAILED);
    ApplyVobuTable(*table);
    mux.Release();
    if (!movie.Close())
        RaiseLastError();
}

namespace {

// The VOB's time so far, exact (27 MHz), and the fields the time map gives it.
struct MappedTime {
    uint64_t ticks = 0;
    uint64_t fields = 0;
};

void SetVobStart(CMVobi& vobi, uint32_t time90k) { vobi.m_pMVobGi->m_nStartPtm = uint64_t{time90k} * 300; }

void RecordVobu(CMVobi& vobi, MappedTime& mapped, uint8_t refInfo, uint32_t duration90k, uint32_t packs)
{
    const uint64_t unit = VobVideoAttr::Is625Lines(vobi.m_pSti->m_wVideoAttr) ? 540000 : 450450;
    // Each VOBU ends where the VOB's time so far, rounded to the nearest field, ends: times in
    // 90 kHz ticks fall short of fields of 1501.5 ticks, and a VOBU cut to whole fields on its
    // own would lose one field in two on 3:2 pull-down. The count goes on whole: a VOBU beyond
    // the time map's 6-bit field is refused there rather than recorded with a wrapped time.
    mapped.ticks += uint64_t{duration90k} * 300;
    const uint64_t reached = (mapped.ticks + unit / 2) / unit;
    const uint64_t fields = reached - mapped.fields;
    mapped.fields = reached;
    vobi.m_pTmapi->AddVobu(refInfo, static_cast<unsigned>(fields < 0xFFFFFFFFu ? fields : 0xFFFFFFFFu), packs);
}

void SetVobEnd(CMVobi& vobi, uint32_t time90k)
{
    vobi.m_pTmapi->FinishTimeMap();
    vobi.m_pMVobGi->m_nEndPtm = uint64_t{time90k} * 300;
}

}  // namespace

void ApplyVobuTable(CMVobi& vobi, const _tagMuxVobuTable& table)
{
    const _tagMuxVobu* e = table.entries;
    MappedTime mapped;
    for (uint32_t i = 0; i < table.count; ++i) {
        if (i == 0)
            SetVobStart(vobi, e[0].startTime);
        RecordVobu(vobi, mapped, e[i].referenceInfo, e[i + 1].startTime - e[i].startTime,
                   e[i + 1].startPack - e[i].startPack);
    }
    SetVobEnd(vobi, e[table.count].startTime);
}

void CVob::ApplyVobuTable(const _tagMuxVobuTable& table) { ::ApplyVobuTable(*m_pVobi, table); }

void CVob::AddEntryPoints(CMCi* cell, int64_t before, bool last) const
{
    const uint64_t start = m_pVobi->m_pMVobGi->m_nStartPtm;
    const auto duration = static_cast<int64_t>(m_pVobi->m_pMVobGi->m_nEndPtm - start);
    cell->AddEntryPoint(start);
    for (int64_t entry : m_entries) {
        if (entry < before || (!last && entry >= before + duration))
            continue;  // another VOB's
        PtmLocation where;
        if (!m_pVobi->m_pTmapi->LocatePtm(start + static_cast<uint64_t>(entry - before), where))
            RaiseError(RTAV_E_BAD_SOURCE);
        cell->AddEntryPoint(where.alignedPtm);
    }
}

namespace {

using SourceIdentity::Expected;

// True when `parser`, having read a source, found in it the kind of stream expected.
bool Usable(const CMpegParser& parser, Expected expected)
{
    const int32_t type = parser.GetStreamType();
    switch (expected) {
    case Expected::ProgramStream: return type == MPS_STREAM_PROGRAM && parser.HasVideo() && parser.HasAudio();
    case Expected::VideoStream: return type == MPS_STREAM_VIDEO && parser.HasVideo();
    case Expected::AudioStream:
        return (type == MPS_STREAM_MPEG_AUDIO || type == MPS_STREAM_AC3) && parser.HasAudio();
    }
    return false;
}

// Refuses a source whose head is a container or a foreign stream, with RTAV_E_SOURCE_UNREADABLE
// and the particulars of what it is. Checked before the parser reads it, which skips what it
// does not know and could take MPEG video inside a container for a stream of its own.
void RefuseForeign(std::span<const uint8_t> head, Expected expected)
{
    if (const std::optional<std::string> foreign = SourceIdentity::NameForeign(head, expected))
        throw CDetailedError(Unsigned(RTAV_E_SOURCE_UNREADABLE), *foreign);
}

void RequireUsable(const CMpegParser& parser, std::span<const uint8_t> head, Expected expected)
{
    Require(Usable(parser, expected), RTAV_E_SOURCE_UNREADABLE,
            [&] { return SourceIdentity::DescribeUnusable(parser, head, expected); });
}

// Parses a source file as the kind of stream expected, or refuses it.
void ParseSource(CMpegParser& parser, const wchar_t* path, Expected expected)
{
    Require(path != nullptr, static_cast<int>(Win32Error::InvalidParameter));
    // Opened once for the naming and the parser; a set that does not open leaves the head empty
    // and the parser failing, which refuses it below.
    CSplitFile file;
    file.Open(path);
    RefuseForeign(SourceIdentity::ReadNamingHead(file), expected);
    parser.Open(std::move(file));
    // The whole head is read only for the particulars of a refusal.
    if (!Usable(parser, expected))
        RequireUsable(parser, SourceIdentity::ReadHead(path), expected);
}

}  // namespace

void CPsFileVob::LoadSource(const RtavSourceInfo* source)
{
    const auto* record = static_cast<const RtavPsFileSource*>(source->source);
    Require(record != nullptr, static_cast<int>(Win32Error::InvalidParameter));
    CMpegParser parser;
    ParseSource(parser, record->path, Expected::ProgramStream);
    m_strPath = record->path;
    // No duration to refuse entry points by: the time stamps at the head and the tail give a
    // joined source's as its last part's, and an elementary stream's is extrapolated from its
    // head. An entry point past the end is refused once the VOBs are written.
    m_videoInfo = parser.GetVideoInfo();
    m_audioInfo = parser.GetAudioInfo();
}

void CEsFileVob::LoadSource(const RtavSourceInfo* source)
{
    const auto* record = static_cast<const RtavEsFileSource*>(source->source);
    Require(record != nullptr, static_cast<int>(Win32Error::InvalidParameter));
    CMpegParser video;
    ParseSource(video, record->videoPath, Expected::VideoStream);
    m_strVideoPath = record->videoPath;
    m_videoInfo = video.GetVideoInfo();
    CMpegParser audio;
    ParseSource(audio, record->audioPath, Expected::AudioStream);
    m_strAudioPath = record->audioPath;
    m_audioInfo = audio.GetAudioInfo();
}

void CPsBssVob::LoadSource(const RtavSourceInfo* source)
{
    const auto* record = static_cast<const RtavPsCallbackSource*>(source->source);
    Require(record != nullptr, static_cast<int>(Win32Error::InvalidParameter));
    m_pfnRead = record->read;
    m_nReadValue = record->value;
    m_nDuration = record->duration;
    m_videoInfo = record->video;
    m_audioInfo = record->audio;
    if (m_videoInfo.mpegVersion == 0)
        ReadProperties();
}

void CPsBssVob::ReadProperties()
{
    // The head is read in growing steps, each parsed anew, up to the bound within which a file's
    // first sequence header is looked for.
    constexpr size_t kFirstStep = 256 * 1024, kLastStep = 16 * 1024 * 1024, kGrowth = 4;
    CMpegParser parser;
    for (size_t size = kFirstStep;; size *= kGrowth) {
        const bool more = ReadHeadTo(size);
        RefuseForeign(m_head, Expected::ProgramStream);
        parser.Open(std::span<const uint8_t>(m_head));
        if (Usable(parser, Expected::ProgramStream) || !more || size >= kLastStep)
            break;
    }
    RequireUsable(parser, m_head, Expected::ProgramStream);
    m_videoInfo = parser.GetVideoInfo();
    m_audioInfo = parser.GetAudioInfo();
}

bool CPsBssVob::ReadHeadTo(size_t size)
{
    while (m_head.size() < size) {
        RtavSourceData data{};
        data.value = m_nReadValue;
        const int result = m_pfnRead(&data);
        Require(result != 0 && (data.length == 0 || data.data != nullptr), RTAV_E_INPUT_FAILED);
        if (data.length == 0)
            return false;
        const auto* bytes = static_cast<const uint8_t*>(data.data);
        m_head.insert(m_head.end(), bytes, bytes + data.length);
    }
    return true;
}

void CEsBssVob::LoadSource(const RtavSourceInfo* source)
{
    const auto* record = static_cast<const RtavEsCallbackSource*>(source->source);
    Require(record != nullptr, static_cast<int>(Win32Error::InvalidParameter));
    m_pfnVideoRead = record->videoRead;
    m_nVideoReadValue = record->videoValue;
    m_pfnAudioRead = record->audioRead;
    m_nAudioReadValue = record->audioValue;
    m_nDuration = record->duration;
    m_videoInfo = record->video;
    m_audioInfo = record->audio;
}

std::unique_ptr<CVob> CreateVob(CRtrVmg* vmg, const RtavSourceInfo* source)
{
    std::unique_ptr<CVob> vob;
    switch (static_cast<uint32_t>(source->kind)) {
    case RTAV_SOURCE_PS_CALLBACK: vob = std::make_unique<CPsBssVob>(vmg); break;
    case RTAV_SOURCE_ES_CALLBACK: vob = std::make_unique<CEsBssVob>(vmg); break;
    case RTAV_SOURCE_PS_FILE: vob = std::make_unique<CPsFileVob>(vmg); break;
    case RTAV_SOURCE_ES_FILES: vob = std::make_unique<CEsFileVob>(vmg); break;
    default: RaiseError(RTAV_E_BAD_SOURCE);
    }
    vob->Configure(source);
    return vob;
}
