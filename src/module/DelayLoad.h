// Components bound on their first use: the library is looked for by the system's search order,
// then in the shared-components folder (the common-files folder followed by "Nestrel Shared").
// A failure raises CDllException and stores nothing, so the next call tries again; a function
// found once is not looked up again.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

class CDelayLoadLibrary {
public:
    explicit CDelayLoadLibrary(const char* fileName) : m_fileName(fileName) {}
    ~CDelayLoadLibrary();
    CDelayLoadLibrary(const CDelayLoadLibrary&) = delete;
    CDelayLoadLibrary& operator=(const CDelayLoadLibrary&) = delete;

    // The library's module handle, loading it on first use.
    void* Module();
    // Looks up `name` in the library (loading it first when needed).
    void* Resolve(const char* name);

    const std::string& FileName() const { return m_fileName; }
    // Whether the library is bound now; a lookup binds it.
    bool IsLoaded() const { return m_hModule.load() != nullptr; }
    // Lets go of the module; functions found before keep pointing into it, so whoever calls this
    // while they are in use keeps the library loaded by other means.
    void Unload();

private:
    std::string m_fileName;
    std::atomic<void*> m_hModule{nullptr};
};

// One function of a delay-loaded library; Get() resolves it on first call and keeps it.
template <class Fn>
class CDelayLoadFunction {
public:
    CDelayLoadFunction(CDelayLoadLibrary& library, const char* name) : m_library(library), m_name(name) {}

    Fn Get()
    {
        void* cached = m_pfn.load(std::memory_order_acquire);
        if (!cached) {
            cached = m_library.Resolve(m_name);
            m_pfn.store(cached, std::memory_order_release);
        }
        return reinterpret_cast<Fn>(cached);
    }

private:
    CDelayLoadLibrary& m_library;
    const char* m_name;
    std::atomic<void*> m_pfn{nullptr};
};
