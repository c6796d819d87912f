// The C interface. Nothing thrown inside leaves it: every failure becomes a result code. Only
// contexts this library handed out and has not released are used.
#include <memory>
#include <mutex>
#include <unordered_map>

#include "Multiplexer.h"
#include "tolvane.h"

namespace {

std::mutex g_lock;
std::unordered_map<const _tagMuxContext*, std::unique_ptr<CMultiplexer>> g_contexts;

CMultiplexer* Find(const _tagMuxContext* context)
{
    std::lock_guard<std::mutex> guard(g_lock);
    const auto it = g_contexts.find(context);
    return it == g_contexts.end() ? nullptr : it->second.get();
}

}  // namespace

extern "C" {

MUX_API _tagMuxContext* MUX_CALL mux_initialize(_tagMuxConfig* config)
{
    try {
        if (!config)
            return nullptr;
        std::unique_ptr<CMultiplexer> mux = CMultiplexer::Create(*config);
        if (!mux)
            return nullptr;
        config->keptRuns = CMultiplexer::kKeptRuns;
        _tagMuxContext* context = &mux->m_context;
        std::lock_guard<std::mutex> guard(g_lock);
        g_contexts.emplace(context, std::move(mux));
        return context;
    } catch (...) {
        return nullptr;
    }
}

MUX_API int MUX_CALL mux_encode(_tagMuxContext* context)
{
    try {
        CMultiplexer* mux = Find(context);
        if (!mux)
            return MUX_E_CONTEXT;
        switch (mux->Encode()) {
        case CMultiplexer::Result::Done:
            return MUX_OK;
        case CMultiplexer::Result::OutputFailed:
            return MUX_E_OUTPUT;
        case CMultiplexer::Result::AlreadyRun:
            return MUX_E_ALREADY_RUN;
        case CMultiplexer::Result::UnitTooLarge:
            return MUX_E_UNIT_TOO_LARGE;
        case CMultiplexer::Result::Runaway:
            return MUX_E_RUNAWAY;
        }
        return MUX_E_INTERNAL;
    } catch (...) {
        return MUX_E_INTERNAL;
    }
}

MUX_API int MUX_CALL mux_deinitialize(_tagMuxContext* context)
{
    try {
        std::unique_ptr<CMultiplexer> mux;
        {
            std::lock_guard<std::mutex> guard(g_lock);
            const auto it = g_contexts.find(context);
            if (it == g_contexts.end())
                return MUX_E_CONTEXT;
            mux = std::move(it->second);
            g_contexts.erase(it);
        }
        return MUX_OK;
    } catch (...) {
        return MUX_E_INTERNAL;
    }
}

}  // extern "C"
