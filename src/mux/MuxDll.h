// The binding of the multiplexer component, libtolvane.so: looked for beside this library first,
// then by the system's search order. One instance serves the module and keeps the component
// loaded once it is bound.
#pragma once

#include <mutex>
#include <string>

#include "platform/DynamicLibrary.h"
#include "tolvane/tolvane.h"

class CMuxDll {
public:
    static constexpr const wchar_t* kFileName = L"" RTAV_COMPONENT_FILE("tolvane");

    // The component beside the module that holds this code.
    CMuxDll();
    // A component file (tests: a stand-in) looked for in `folder` first.
    CMuxDll(std::wstring fileName, std::wstring folder);
    ~CMuxDll();
    CMuxDll(const CMuxDll&) = delete;
    CMuxDll& operator=(const CMuxDll&) = delete;

    // The module's instance.
    static CMuxDll& Instance();

    // Binds the three functions unless bound already. A library that does not load raises 126,
    // a missing function 127; nothing is kept then, so the next call tries again.
    void Load();
    bool IsLoaded() const { return m_hModule != nullptr; }

    // Null when not bound or when the component refuses the configuration.
    _tagMuxContext* Initialize(_tagMuxConfig* config);
    // The component's result; MUX_E_CONTEXT when not bound.
    int Encode(_tagMuxContext* context);
    void Deinitialize(_tagMuxContext* context);

private:
    using InitializeFn = _tagMuxContext*(MUX_CALL*)(_tagMuxConfig*);
    using ContextFn = int(MUX_CALL*)(_tagMuxContext*);

    std::wstring m_strFileName;
    std::wstring m_strFolder;
    std::mutex m_lock;  // handles on different threads share the module's binding
    void* m_hModule = nullptr;
    InitializeFn m_pfnInitialize = nullptr;
    ContextFn m_pfnEncode = nullptr;
    ContextFn m_pfnDeinitialize = nullptr;
};
