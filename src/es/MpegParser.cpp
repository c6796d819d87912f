#include "es/MpegParser.h"

#include <algorithm>

#include "module/Quessa.h"

namespace {
constexpr intptr_t kNoParser = -1;
}

CMpegParser::~CMpegParser()
{
    try {
        Close();
    } catch (...) {  // a parser handle exists only when the component is bound: nothing to raise
    }
}

bool CMpegParser::Open(const std::wstring& path)
{
    return OpenWith([&] { return m_file.Open(path) && Analyse(ReadSource, &m_file, m_file.GetSize()); });
}

bool CMpegParser::Open(CSplitFile&& file)
{
    return OpenWith([&] {
        m_file = std::move(file);
        return m_file.IsOpen() && Analyse(ReadSource, &m_file, m_file.GetSize());
    });
}

bool CMpegParser::Open(std::span<const uint8_t> data)
{
    return OpenWith([&] {
        m_memory = data;
        return Analyse(ReadMemory, &m_memory, data.size());
    });
}

bool CMpegParser::OpenWith(const std::function<bool()>& analyse)
{
    Close();
    try {
        m_bValid = analyse();
    } catch (...) {
        Close();
        throw;
    }
    if (!m_bValid)
        Close();
    return m_bValid;
}

bool CMpegParser::Analyse(MpsReadProc read, void* source, uint64_t size)
{
    m_hParser = Quessa::CreateParserHandle(0, read, size);
    if (m_hParser == kNoParser || !Quessa::ParseStream(m_hParser, source) ||
        !Quessa::GetStreamInfo(m_hParser, &m_nStreamType, &m_nDuration))
        return false;
    if (m_nStreamType == MPS_STREAM_PROGRAM || m_nStreamType == MPS_STREAM_VIDEO_RAW || m_nStreamType == MPS_STREAM_VIDEO) {
        m_bHasVideo = Quessa::GetVideoInfo(m_hParser, &m_videoInfo) && m_videoInfo.mpegVersion > 0 &&
                      (m_videoInfo.frameRateNumerator != 0 || m_videoInfo.frameRateDenominator != 0) &&
                      m_videoInfo.framePeriod != 0;
        if (m_bHasVideo) {
            m_sequenceHeader.resize(Quessa::GetVideoSequenceHeader(m_hParser, nullptr, 0));
            Quessa::GetVideoSequenceHeader(m_hParser, m_sequenceHeader.data(), static_cast<uint32_t>(m_sequenceHeader.size()));
        }
    }
    if (m_nStreamType == MPS_STREAM_PROGRAM || m_nStreamType == MPS_STREAM_MPEG_AUDIO || m_nStreamType == MPS_STREAM_AC3)
        m_bHasAudio = Quessa::GetAudioInfo(m_hParser, &m_audioInfo) &&
                      (m_nStreamType != MPS_STREAM_PROGRAM || m_audioInfo.streamId != 0);
    return true;
}

std::optional<RtavVideoInfo> CMpegParser::ReadVideoHeaders(std::span<const uint8_t> bytes)
{
    CMpegParser parser;
    if (!parser.Open(bytes) || parser.GetStreamType() != MPS_STREAM_VIDEO || !parser.HasVideo())
        return std::nullopt;
    return parser.GetVideoInfo();
}

uint32_t QUESSA_CALL CMpegParser::ReadSource(intptr_t, uint64_t offset, uint8_t* buffer, uint32_t length, void* context)
{
    auto* file = static_cast<CSplitFile*>(context);
    size_t count = 0;
    // The analysis reads mostly on from where it stopped: no seek is needed there.
    if (!file || offset > static_cast<uint64_t>(INT64_MAX) ||
        (offset != file->GetPosition() &&
         file->Seek(static_cast<int64_t>(offset), CSplitFile::Begin) == CSplitFile::kInvalidPosition) ||
        !file->Read(buffer, length, count))
        return 0;
    return static_cast<uint32_t>(count);
}

uint32_t QUESSA_CALL CMpegParser::ReadMemory(intptr_t, uint64_t offset, uint8_t* buffer, uint32_t length, void* context)
{
    const auto* data = static_cast<const std::span<const uint8_t>*>(context);
    if (!data || offset >= data->size())
        return 0;
    const size_t count = std::min<size_t>(length, data->size() - static_cast<size_t>(offset));
    std::copy_n(data->data() + offset, count, buffer);
    return static_cast<uint32_t>(count);
}

void CMpegParser::Close()
{
    m_file.Close();
    m_memory = {};
    if (m_hParser != 0 && m_hParser != kNoParser)
        Quessa::CloseParser(m_hParser);
    m_hParser = 0;
    m_bValid = m_bHasVideo = m_bHasAudio = false;
    m_nStreamType = -1;
    m_nDuration = 0;
    m_audioInfo = RtavAudioInfo{};
    m_videoInfo = RtavVideoInfo{};
    m_sequenceHeader.clear();
}
