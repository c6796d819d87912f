#include "module/DelayLoad.h"

#include "module/DllException.h"
#include "platform/DynamicLibrary.h"
#include "platform/Text.h"
#include "io/Path.h"

namespace {

// The shared-components folder, or empty when the setting is missing.
std::wstring SharedComponentsFolder()
{
    const std::wstring common = DynamicLibrary::CommonFilesFolder();
    if (common.empty())
        return {};
    return JoinPath(common, L"Nestrel Shared");
}

}  // namespace

CDelayLoadLibrary::~CDelayLoadLibrary() { Unload(); }

void* CDelayLoadLibrary::Module()
{
    if (void* module = m_hModule.load(std::memory_order_acquire))
        return module;
    const std::wstring name = Utf8ToWide(m_fileName);
    uint32_t error = 0;
    void* module = DynamicLibrary::Load(name, error);
    if (!module) {
        const std::wstring folder = SharedComponentsFolder();
        if (!folder.empty())
            module = DynamicLibrary::Load(JoinPath(folder, name), error);
    }
    if (!module)
        throw CDllException(error);
    void* expected = nullptr;
    if (!m_hModule.compare_exchange_strong(expected, module)) {
        DynamicLibrary::Free(module);  // bound meanwhile by another thread: drop the extra reference
        return expected;
    }
    return module;
}

void* CDelayLoadLibrary::Resolve(const char* name)
{
    void* module = Module();
    uint32_t error = 0;
    void* function = DynamicLibrary::Symbol(module, name, error);
    if (!function)
        throw CDllException(error);
    return function;
}

void CDelayLoadLibrary::Unload()
{
    DynamicLibrary::Free(m_hModule.exchange(nullptr));
}
