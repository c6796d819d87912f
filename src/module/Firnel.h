// The lazy binding of the MPEG audio decoder component, libfirnel.so: bound on the first call,
// which raises CDllException (126 missing library, 127 missing function) when it cannot be.
#pragma once

#include <cstdint>

#include "firnel/firnel.h"
#include "module/DelayLoad.h"
#include "platform/DynamicLibrary.h"

class CFirnel {
public:
    static constexpr const char* kFileName = RTAV_COMPONENT_FILE("firnel");

    // Binds to `library` (tests point it elsewhere); the module's binding is Module().
    explicit CFirnel(CDelayLoadLibrary& library);
    static CFirnel& Module();

    FirnelHandle Open();
    void Close(FirnelHandle decoder);
    int Decode(FirnelHandle decoder, const uint8_t** input, const uint8_t* inputEnd, uint32_t* reserved,
               uint8_t** output, uint8_t* outputEnd, uint32_t* count);

private:
    CDelayLoadFunction<decltype(&firnel_open)> m_open;
    CDelayLoadFunction<decltype(&firnel_close)> m_close;
    CDelayLoadFunction<decltype(&firnel_decode)> m_decode;
};
