// Any bytes as VR_MANGR.IFO: refused with 13 and nothing else, or read into a tree whose file
// reads back to the same bytes.
#include <cstdint>
#include <cstdlib>

#include "ifo/RtrVmg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CRtrVmg vmg;
    vmg.Initialize();
    try {
        ByteReader r(std::span<const uint8_t>(data, size));
        vmg.Read(r);
    } catch (const CWin32Exception& e) {
        if (e.m_dwError != 13)
            std::abort();
        return 0;
    }
    const std::vector<uint8_t> written = vmg.ToBytes();
    if (written.size() != vmg.GetSize())
        std::abort();
    CRtrVmg again;
    again.Initialize();
    ByteReader r(written);
    again.Read(r);
    if (again.ToBytes() != written)
        std::abort();
    return 0;
}
