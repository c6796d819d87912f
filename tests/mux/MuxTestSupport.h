// Inputs, outputs and progress adapters for passes run in tests.
#pragma once

#include <functional>
#include <stdexcept>
#include <vector>

#include "StreamInfos.h"
#include "io/OutputStream.h"
#include "io/ProgressCallback.h"
#include "mux/MuxDll.h"
#include "mux/MuxStream.h"
#include "platform/Win32Exception.h"
#include "tolvane/SyntheticUnits.h"

// The built component, bound once for every test of the process.
inline CMuxDll& BuiltComponent()
{
    // Made at the first call and kept until the process ends. Making it does not load the library,
    // so a pass or a test has to do that.
    static CMuxDll dll(CMuxDll::kFileName, std::wstring(TOLVANE_DIR L"/"));
    return dll;
}

// Hands out synthetic units; can fail or throw at a chosen call.
class SyntheticInput : public IMuxInput {
public:
    explicit SyntheticInput(Synthetic::Stream stream) : m_stream(std::move(stream)) {}

    // Calls are counted from 1, and the failing call counts too. The default of -1 matches no
    // call, so an input left alone never fails.
    bool GetNext(_tagMuxAccessUnit* record) override
    {
        ++calls;
        if (calls == failAtCall)
            return false;
        if (calls == throwAtCall) {
            if (throwCode)
                RaiseError(throwCode);
            throw std::runtime_error("source failed");
        }
        Synthetic::Stream::Input(&m_stream, record);
        return true;
    }

    Synthetic::Stream m_stream;
    int calls = 0;
    int failAtCall = -1;
    int throwAtCall = -1;
    uint32_t throwCode = 0;  // 0: a foreign exception
};

class MemoryOutputStream : public COutputStream {
public:
    // A throwing write is counted but stores nothing. A short one stores and reports one byte less
    // than asked, for example 2047 of 2048, so bytes holds just what was reported as written.
    size_t Write(const void* buffer, size_t n) override
    {
        ++writes;
        if (writes == throwAtWrite) {
            if (throwCode)
                RaiseError(throwCode);
            throw std::runtime_error("disk gone");
        }
        if (writes == shortAtWrite)
            --n;
        const auto* p = static_cast<const uint8_t*>(buffer);
        bytes.insert(bytes.end(), p, p + n);
        return n;
    }
    void Flush() override {}
    bool Close() override { return true; }

    std::vector<uint8_t> bytes;
    int writes = 0;
    int shortAtWrite = -1;
    int throwAtWrite = -1;
    uint32_t throwCode = 0;
};

class CountingProgress : public IMuxProgressCallback {
public:
    // Compares the picture count, not the number of reports, and answers 0, which asks for an
    // abort, only when the count equals stopAt.
    int Report(int count) override
    {
        ++reports;
        last = count;
        return count != stopAt;
    }
    int reports = 0;
    int last = 0;
    int stopAt = -1;
};

// Gives the code of a CWin32Exception, or 0 when run returns normally. Other exceptions are not
// caught and fail the test, so a foreign exception that leaks out of a pass does not go unnoticed.
inline uint32_t RunError(const std::function<void()>& run)
{
    try {
        run();
    } catch (const CWin32Exception& e) {
        return e.m_dwError;
    }
    return 0;
}
