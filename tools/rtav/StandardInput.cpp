#include "StandardInput.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "SourceEstimate.h"

namespace rtavtool {

namespace {

constexpr size_t kBlockBytes = 64 * 1024;
constexpr size_t kFrameRateSearchBytes = 512 * 1024;  // as the estimate of a file reads its head

}  // namespace

StandardInput::StandardInput() : m_buffer(kBlockBytes) {}

RtavPsCallbackSource StandardInput::Record()
{
    RtavPsCallbackSource record{};
    record.read = Read;
    record.value = reinterpret_cast<intptr_t>(this);
    return record;  // video.mpegVersion 0: the library reads the properties from the stream
}

int RTAV_CALL StandardInput::Read(RtavSourceData* data)
{
    return reinterpret_cast<StandardInput*>(data->value)->Next(*data);
}

int StandardInput::Next(RtavSourceData& data)
{
    const ssize_t n = read(STDIN_FILENO, m_buffer.data(), m_buffer.size());
    if (n < 0) {
        // Only the write's stop signals interrupt a read (their handlers do not restart it): the
        // write is then taken back, and the tool reports the signal.
        m_failure = std::strerror(errno);
        return 0;
    }
    data.data = m_buffer.data();
    data.length = static_cast<uint32_t>(n);
    m_bytesRead += static_cast<uint64_t>(n);
    LookForFrameRate(static_cast<size_t>(n));
    return 1;
}

void StandardInput::LookForFrameRate(size_t length)
{
    if (m_frameRate > 0 || m_start.size() >= kFrameRateSearchBytes)
        return;
    m_start.insert(m_start.end(), m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(length));
    if (const std::optional<SequenceHeader> header = FindSequenceHeader(m_start)) {
        m_frameRate = header->frameRate;
        m_start = {};
    }
}

}  // namespace rtavtool
