// A library handle for the length of a test scope: created at once, destroyed at the end unless
// the test took it over with release().
#pragma once

#include <gtest/gtest.h>

#include <utility>

#include "rtav/rtav.h"

class Handle {
public:
    Handle() { EXPECT_EQ(RtavCreate(&m_handle), 0); }
    ~Handle()
    {
        if (m_handle)
            RtavDestroy(m_handle);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    operator RtavHandle() const { return m_handle; }
    RtavHandle get() const { return m_handle; }
    // The handle, now the test's to destroy.
    RtavHandle release() { return std::exchange(m_handle, nullptr); }

private:
    RtavHandle m_handle = nullptr;
};
