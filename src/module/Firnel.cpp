#include "module/Firnel.h"

namespace {

// firnel.dll exports its functions by ordinal only (1 open, 2 close, 6 decode); GetProcAddress
// takes an ordinal in place of the name pointer.
#if defined(_WIN32)
const char* const kOpenName = reinterpret_cast<const char*>(uintptr_t{1});
const char* const kCloseName = reinterpret_cast<const char*>(uintptr_t{2});
const char* const kDecodeName = reinterpret_cast<const char*>(uintptr_t{6});
#else
const char* const kOpenName = "firnel_open";
const char* const kCloseName = "firnel_close";
const char* const kDecodeName = "firnel_decode";
#endif

}  // namespace

CFirnel::CFirnel(CDelayLoadLibrary& library)
    : m_open(library, kOpenName), m_close(library, kCloseName), m_decode(library, kDecodeName)
{
}

CFirnel& CFirnel::Module()
{
    static CDelayLoadLibrary library(kFileName);
    static CFirnel binding(library);
    return binding;
}

FirnelHandle CFirnel::Open() { return m_open.Get()(); }

void CFirnel::Close(FirnelHandle decoder) { m_close.Get()(decoder); }

int CFirnel::Decode(FirnelHandle decoder, const uint8_t** input, const uint8_t* inputEnd, uint32_t* reserved,
                    uint8_t** output, uint8_t* outputEnd, uint32_t* count)
{
    return m_decode.Get()(decoder, input, inputEnd, reserved, output, outputEnd, count);
}
