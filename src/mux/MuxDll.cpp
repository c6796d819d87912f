#include "mux/MuxDll.h"

#include <utility>

#include "io/Path.h"
#include "platform/DynamicLibrary.h"
#include "platform/Win32Exception.h"

namespace {

std::wstring FolderOfThisModule()
{
    return GetFolderPart(DynamicLibrary::PathOfModuleContaining(reinterpret_cast<const void*>(&FolderOfThisModule)));
}

// The component's function names; 32-bit Windows decorates standard-call names with the size of
// their arguments.
#if defined(_WIN32) && !defined(_WIN64)
constexpr const char* kInitializeName = "_mux_initialize@4";
constexpr const char* kEncodeName = "_mux_encode@4";
constexpr const char* kDeinitializeName = "_mux_deinitialize@4";
#else
constexpr const char* kInitializeName = "mux_initialize";
constexpr const char* kEncodeName = "mux_encode";
constexpr const char* kDeinitializeName = "mux_deinitialize";
#endif

template <class Fn>
Fn Bind(void* module, const char* name, uint32_t& error)
{
    return reinterpret_cast<Fn>(DynamicLibrary::Symbol(module, name, error));
}

}  // namespace

CMuxDll::CMuxDll() : CMuxDll(kFileName, FolderOfThisModule()) {}

CMuxDll::CMuxDll(std::wstring fileName, std::wstring folder)
    : m_strFileName(std::move(fileName)), m_strFolder(std::move(folder))
{
}

CMuxDll::~CMuxDll() { DynamicLibrary::Free(m_hModule); }

CMuxDll& CMuxDll::Instance()
{
    static CMuxDll dll;
    return dll;
}

void CMuxDll::Load()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_hModule)
        return;
    uint32_t error = 0;
    void* module = DynamicLibrary::Load(JoinPath(m_strFolder, m_strFileName), error);
    if (!module)
        module = DynamicLibrary::Load(m_strFileName, error);
    if (!module)
        RaiseError(error);
    const auto initialize = Bind<InitializeFn>(module, kInitializeName, error);
    const auto encode = initialize ? Bind<ContextFn>(module, kEncodeName, error) : nullptr;
    const auto deinitialize = encode ? Bind<ContextFn>(module, kDeinitializeName, error) : nullptr;
    if (!deinitialize) {
        DynamicLibrary::Free(module);
        RaiseError(error);
    }
    m_pfnInitialize = initialize;
    m_pfnEncode = encode;
    m_pfnDeinitialize = deinitialize;
    m_hModule = module;
}

_tagMuxContext* CMuxDll::Initialize(_tagMuxConfig* config)
{
    return m_pfnInitialize ? m_pfnInitialize(config) : nullptr;
}

int CMuxDll::Encode(_tagMuxContext* context) { return m_pfnEncode ? m_pfnEncode(context) : MUX_E_CONTEXT; }

void CMuxDll::Deinitialize(_tagMuxContext* context)
{
    if (m_pfnDeinitialize)
        m_pfnDeinitialize(context);
}
