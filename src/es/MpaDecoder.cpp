#include "es/MpaDecoder.h"

#include "platform/Errors.h"
#include "platform/Win32Exception.h"

void CMpaDecoder::Open()
{
    Close();
    m_hDecoder = m_firnel.Open();
    if (!m_hDecoder)
        RaiseError(Win32Error::GenFailure);
}

void CMpaDecoder::Close()
{
    if (m_hDecoder)
        m_firnel.Close(m_hDecoder);
    m_hDecoder = nullptr;
}

uint32_t CMpaDecoder::Decode(const uint8_t* frame, uint32_t length, uint8_t* pcm, uint32_t room)
{
    const uint8_t* input = frame;
    uint8_t* output = pcm;
    uint32_t reserved = 0;
    uint32_t count = room;
    if (m_firnel.Decode(m_hDecoder, &input, frame + length, &reserved, &output, pcm + room, &count) <= 0)
        return 0;
    return std::min(count, room);
}
