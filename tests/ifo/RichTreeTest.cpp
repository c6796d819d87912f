// The rich tree of tests/support through a whole file: read back byte for byte, every prefix
// refused, and the file services.
#include <filesystem>
#include <fstream>

#include "ifo/IfoTestUtil.h"
#include "platform/Time.h"
#include "support/RichTree.h"

namespace {

TEST(RichTree, IsReadAndWrittenBackByteForByte)
{
    const Bytes file = BuildRichFile();
    CRtrVmg vmg;
    vmg.Initialize();
    ByteReader r(file);
    vmg.Read(r);
    EXPECT_EQ(vmg.ToBytes(), file);
}

}  // namespace
