// The refusals of the source checks: a code, or a code with the particulars RtavGetLastErrorText
// shows after its message, worded only when the refusal is raised.
#pragma once

#include <cstdint>

#include "platform/Win32Exception.h"

namespace SourceCheck {

inline void Require(bool condition, int code)
{
    if (!condition)
        RaiseError(code);
}

template <class Words>
void Require(bool condition, int code, Words&& words)
{
    if (!condition)
        throw CDetailedError(static_cast<uint32_t>(code), words());
}

}  // namespace SourceCheck
