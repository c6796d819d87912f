#include <gtest/gtest.h>

#include <cerrno>

#include "api/Win32Exception.h"
#include "platform/Errors.h"

namespace {

TEST(ErrorMap, ErrnoBecomesTheWin32Number)
{
    const struct {
        int err;
        uint32_t code;
    } cases[] = {
        {ENOENT, 2},  {ENOTDIR, 3},     {EMFILE, 4},       {EACCES, 5},  {EPERM, 5},   {EISDIR, 5},
        {EBADF, 6},   {ENOMEM, 8},      {EROFS, 19},       {EBUSY, 32},  {EEXIST, 183}, {EINVAL, 87},
        {ENOSPC, 112}, {ENOTEMPTY, 145}, {ENAMETOOLONG, 206}, {EIO, 1117}, {EXDEV, 31},  {EFBIG, 223}, {0, 0},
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

}  // namespace
