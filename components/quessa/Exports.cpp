// The exported functions. Each one checks its handle against the set of live handles, and no
// exception leaves it: every failure becomes the function's failure value.
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_set>

#include "PsDemuxer.h"
#include "StreamAnalyser.h"
#include "quessa.h"

namespace quessa {
namespace {

constexpr intptr_t kInvalidHandle = -1;

// On 32-bit targets the callback record has its documented layout: 32 bytes, the payload
// pointer at 20, its length at 24, the context at 28.
static_assert(sizeof(void*) != 4 || (offsetof(MpsDemuxPacket, data) == 20 && offsetof(MpsDemuxPacket, length) == 24 &&
                                     offsetof(MpsDemuxPacket, context) == 28 && sizeof(MpsDemuxPacket) == 32));
static_assert(offsetof(MpsDemuxPacket, streamId) == 16 && offsetof(MpsDemuxPacket, subStreamId) == 17);

// The live handles of one kind; a value not in the set is never dereferenced.
template <class T>
class CHandleSet {
public:
    intptr_t Add(std::unique_ptr<T> object)
    {
        std::lock_guard lock(m_mutex);
        T* raw = object.get();
        m_live.insert(raw);
        object.release();
        return reinterpret_cast<intptr_t>(raw);
    }
    T* Find(intptr_t handle)
    {
        std::lock_guard lock(m_mutex);
        auto it = m_live.find(reinterpret_cast<T*>(handle));
        return it == m_live.end() ? nullptr : *it;
    }
    std::unique_ptr<T> Remove(intptr_t handle)
    {
        std::lock_guard lock(m_mutex);
        auto it = m_live.find(reinterpret_cast<T*>(handle));
        if (it == m_live.end())
            return nullptr;
        std::unique_ptr<T> object(*it);
        m_live.erase(it);
        return object;
    }

private:
    std::mutex m_mutex;
    std::unordered_set<T*> m_live;
};

// A demultiplexing handle: the demultiplexer and the host's callback behind it.
class CDemuxHandle : public IPesSink {
public:
    CDemuxHandle(intptr_t value, MpsDemuxProc callback) : m_value(value), m_callback(callback) {}

    void Demux(const uint8_t* data, size_t size, void* context)
    {
        m_context = context;
        m_demuxer.Demux(data, size);
    }

    void OnPes(const PsUnit& unit) override
    {
        if (unit.payloadLength == 0)
            return;
        MpsDemuxPacket packet{};
        packet.pts = unit.pts;
        packet.dts = unit.dts;
        packet.streamId = unit.streamId;
        packet.subStreamId = unit.subStreamId;
        packet.data = unit.payload;
        packet.length = static_cast<uint32_t>(unit.payloadLength);
        packet.context = m_context;
        m_callback(m_value, &packet);
    }

private:
    intptr_t m_value;
    MpsDemuxProc m_callback;
    void* m_context = nullptr;
    CPsDemuxer m_demuxer{*this};
};

CHandleSet<CDemuxHandle>& Demuxers()
{
    static CHandleSet<CDemuxHandle> set;
    return set;
}

CHandleSet<CStreamAnalyser>& Parsers()
{
    static CHandleSet<CStreamAnalyser> set;
    return set;
}

// Runs `body`, turning any exception into `failure`.
template <class R, class F>
R Guarded(R failure, F&& body) noexcept
{
    try {
        return body();
    } catch (...) {
        return failure;
    }
}

// The parsed analyser of `handle`, or null.
CStreamAnalyser* FindParsed(intptr_t handle)
{
    CStreamAnalyser* parser = Parsers().Find(handle);
    return parser && parser->IsParsed() ? parser : nullptr;
}

}  // namespace
}  // namespace quessa

using namespace quessa;

extern "C" {

QUESSA_API intptr_t QUESSA_CALL MpsCreateDemux(intptr_t value, MpsDemuxProc callback)
{
    return Guarded(kInvalidHandle, [&] {
        return callback ? Demuxers().Add(std::make_unique<CDemuxHandle>(value, callback)) : kInvalidHandle;
    });
}

QUESSA_API int QUESSA_CALL MpsDemux(intptr_t handle, const uint8_t* data, uint32_t length, void* context)
{
    return Guarded(0, [&] {
        CDemuxHandle* demux = Demuxers().Find(handle);
        if (!demux || (!data && length))
            return 0;
        demux->Demux(data, length, context);
        return 1;
    });
}

QUESSA_API void QUESSA_CALL MpsCloseDemux(intptr_t handle)
{
    Guarded(0, [&] {
        Demuxers().Remove(handle);
        return 0;
    });
}

QUESSA_API intptr_t QUESSA_CALL MpsCreateParserHandle(intptr_t value, MpsReadProc read, uint64_t size)
{
    return Guarded(kInvalidHandle, [&] {
        return read ? Parsers().Add(std::make_unique<CStreamAnalyser>(value, read, size)) : kInvalidHandle;
    });
}

QUESSA_API int QUESSA_CALL MpsParseStream(intptr_t handle, void* context)
{
    return Guarded(0, [&] {
        CStreamAnalyser* parser = Parsers().Find(handle);
        return parser && parser->Parse(context) ? 1 : 0;
    });
}

QUESSA_API int QUESSA_CALL MpsGetStreamInfo(intptr_t handle, int32_t* type, int64_t* duration)
{
    return Guarded(0, [&] {
        CStreamAnalyser* parser = FindParsed(handle);
        if (!parser || !type || !duration)
            return 0;
        *type = parser->StreamType();
        *duration = parser->Duration();
        return 1;
    });
}

QUESSA_API int QUESSA_CALL MpsGetVideoInfo(intptr_t handle, RtavVideoInfo* info)
{
    return Guarded(0, [&] {
        CStreamAnalyser* parser = FindParsed(handle);
        if (!parser || !info || !parser->Video())
            return 0;
        *info = *parser->Video();
        return 1;
    });
}

QUESSA_API uint32_t QUESSA_CALL MpsGetVideoSequenceHeader(intptr_t handle, uint8_t* buffer, uint32_t size)
{
    return Guarded(0u, [&] {
        CStreamAnalyser* parser = FindParsed(handle);
        if (!parser)
            return 0u;
        const std::vector<uint8_t>& header = parser->SequenceHeader();
        if (buffer && size >= header.size() && !header.empty())
            std::memcpy(buffer, header.data(), header.size());
        return static_cast<uint32_t>(header.size());
    });
}

QUESSA_API int QUESSA_CALL MpsGetAudioInfo(intptr_t handle, RtavAudioInfo* info)
{
    return Guarded(0, [&] {
        CStreamAnalyser* parser = FindParsed(handle);
        if (!parser || !info || !parser->Audio())
            return 0;
        *info = *parser->Audio();
        return 1;
    });
}

QUESSA_API void QUESSA_CALL MpsCloseParser(intptr_t handle)
{
    Guarded(0, [&] {
        Parsers().Remove(handle);
        return 0;
    });
}

}  // extern "C"
