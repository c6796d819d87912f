#include "module/Firnel.h"

CFirnel::CFirnel(CDelayLoadLibrary& library)
    : m_open(library, "firnel_open"), m_close(library, "firnel_close"), m_decode(library, "firnel_decode")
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
