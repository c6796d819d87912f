// Bytes of the management information that cannot be what they claim to be. The host sees 13
// (ERROR_INVALID_DATA) as for any other bad data; people are told what is wrong.
#pragma once

#include <string>
#include <utility>

#include "platform/Errors.h"
#include "platform/Win32Exception.h"

class CDamagedData : public CWin32Exception {
public:
    explicit CDamagedData(std::string reason)
        : CWin32Exception(Win32Error::InvalidData), m_strReason(std::move(reason))
    {
    }

    // What is wrong, as the end of a sentence ("... runs past the end of the file").
    const std::string& Reason() const noexcept { return m_strReason; }

private:
    std::string m_strReason;
};

[[noreturn]] inline void RaiseDamaged(std::string reason) { throw CDamagedData(std::move(reason)); }
