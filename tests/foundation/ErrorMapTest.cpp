#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <new>
#include <stdexcept>

#include "module/DllException.h"
#include "platform/Errors.h"
#include "platform/Win32Exception.h"

namespace {

TEST(ErrorMap, ErrnoBecomesTheWin32Number)
{
    const struct {
        int err;
        uint32_t code;
    } cases[] = {
        {ENOENT, 2},  {ENOTDIR, 3},     {EMFILE, 4},       {EACCES, 5},  {EPERM, 5},   {EISDIR, 5},
        {EBADF, 6},   {ENOMEM, 8},      {EROFS, 19},       {EBUSY, 32},  {EEXIST, 183}, {EINVAL, 87},
        {ENOSPC, 112}, {EFBIG, 112}, {ENOTEMPTY, 145}, {ENAMETOOLONG, 206}, {EIO, 1117}, {EXDEV, 31},  {0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MapErrno(c.err), c.code) << "errno " << c.err;
}

TEST(ErrorMap, RaiseLastErrorCarriesTheMappedCode)
{
    errno = ENOSPC;
    try {
        RaiseLastError();
    } catch (const CWin32Exception& e) {
        EXPECT_EQ(e.m_dwError, 112u);
        return;
    }
    FAIL();
}

// Every layer turns what it caught into a code through one function: ours pass on, memory is 8,
// and anything else, or a code of 0 that would read as success, is the caller's fallback.
TEST(ErrorMap, WhatWasRaisedBecomesItsCodeOrTheFallback)
{
    constexpr uint32_t kFallback = 0xA0000001;
    const struct {
        const char* what;
        std::function<void()> raise;
        uint32_t code;
    } cases[] = {
        {"our code", [] { RaiseError(Win32Error::DiskFull); }, 112},
        {"a component binding", [] { throw CDllException(Win32Error::ProcNotFound); }, 127},
        {"a code of 0", [] { RaiseError(Win32Error::Success); }, kFallback},
        {"exhausted memory", [] { throw std::bad_alloc(); }, 8},
        {"a foreign exception", [] { throw std::runtime_error("foreign"); }, kFallback},
        {"not an exception class", [] { throw 5; }, kFallback},
    };
    for (const auto& c : cases) {
        uint32_t code = 0;
        try {
            c.raise();
        } catch (...) {
            code = CodeOfCurrentException(kFallback);
        }
        EXPECT_EQ(code, c.code) << c.what;
    }
}

}  // namespace
