// A program of the whole of a host function's stream, its properties left to the library.
#pragma once

#include <cstdint>

#include "rtav/rtav.h"

// `pipe` is any reader with a static RTAV_CALL Read(RtavSourceData*) that takes itself from the
// record's value; it must outlive the write.
template <typename Pipe>
int AddPiped(RtavHandle h, Pipe& pipe)
{
    RtavPsCallbackSource record{};
    record.read = Pipe::Read;
    record.value = reinterpret_cast<intptr_t>(&pipe);
    const RtavSourceInfo source{sizeof source, RTAV_SOURCE_PS_CALLBACK, &record, 0, 0, nullptr};
    const RtavProgramInfo program{sizeof program, "", nullptr};
    return RtavAddProgram(h, &program, &source);
}
