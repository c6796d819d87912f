// One handle of the MPEG audio decoder component.
#pragma once

#include <cstdint>

#include "module/Firnel.h"

class CMpaDecoder {
public:
    explicit CMpaDecoder(CFirnel& firnel) : m_firnel(firnel) {}
    CMpaDecoder(const CMpaDecoder&) = delete;
    CMpaDecoder& operator=(const CMpaDecoder&) = delete;
    virtual ~CMpaDecoder() { Close(); }

    // Closes a handle left from before and opens a new one. Raises CDllException when the component
    // cannot be bound, and 31 when it gives no decoder (every frame would be lost unreported).
    void Open();
    void Close();
    // Decodes one whole frame into `pcm` (16-bit samples, two channels, least significant byte
    // first); the bytes written, 0 when the frame gave none.
    uint32_t Decode(const uint8_t* frame, uint32_t length, uint8_t* pcm, uint32_t room);

private:
    CFirnel& m_firnel;
    FirnelHandle m_hDecoder = nullptr;
};
