// A library handle for the length of a test scope: created at once, destroyed at the end.
#pragma once

#include <gtest/gtest.h>

#include "rtav/rtav.h"

class Handle {
public:
    Handle() { EXPECT_EQ(RtavCreate(&m_handle), 0); }
    ~Handle() { RtavDestroy(m_handle); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    operator RtavHandle() const { return m_handle; }

private:
    RtavHandle m_handle = nullptr;
};
