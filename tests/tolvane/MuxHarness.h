// Runs the multiplexer component over synthetic streams into memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "SyntheticUnits.h"
#include "tolvane.h"

struct MemoryOutput {
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> runs;
    int shortAtCall = -1;  // this call takes one byte less than offered
    size_t limit = SIZE_MAX;  // takes nothing once it holds this many bytes: a pass that runs away fails

    static int MUX_CALL Write(void* context)
    {
        auto* c = static_cast<_tagMuxContext*>(context);
        auto* out = static_cast<MemoryOutput*>(c->owner);
        uint32_t n = c->outputLength;
        if (static_cast<int>(out->runs.size()) == out->shortAtCall)
            --n;
        if (out->bytes.size() + n > out->limit)
            n = 0;
        out->runs.push_back(c->outputLength);
        out->bytes.insert(out->bytes.end(), c->outputData, c->outputData + n);
        return static_cast<int>(n);
    }
};

struct PassResult {
    bool initialized = false;
    int result = -1;
    std::vector<_tagMuxVobu> table;  // n + 1 entries
};

// A pass with the recording time given in the configuration's two words (none by default).
inline PassResult RunPass(std::vector<_tagMuxStreamDesc> descs, MemoryOutput& out, uint32_t recordedDate = 0,
                          uint32_t recordedTime = 0)
{
    PassResult pass;
    _tagMuxConfig config = Synthetic::Config(descs.data(), static_cast<uint32_t>(descs.size()), &MemoryOutput::Write);
    config.recordedDate = recordedDate;
    config.recordedTime = recordedTime;
    _tagMuxContext* context = mux_initialize(&config);
    if (!context)
        return pass;
    pass.initialized = true;
    context->owner = &out;
    pass.result = mux_encode(context);
    if (context->vobuTable)
        pass.table.assign(context->vobuTable->entries, context->vobuTable->entries + context->vobuTable->count + 1);
    mux_deinitialize(context);
    return pass;
}
