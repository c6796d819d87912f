// Writes the seed files of fuzz_ifo into the folder given: an empty recording, the rich tree of
// the tests, and the rich tree in the other character sets and with UTC times.
#include <cstdio>
#include <string>

#include "support/RichTree.h"

namespace {

void Save(const std::string& path, const std::vector<uint8_t>& bytes)
{
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const std::string folder = argv[1];
    CRtrVmg empty;
    empty.Initialize();
    Save(folder + "/empty.ifo", empty.ToBytes());
    Save(folder + "/rich.ifo", BuildRichFile());
    for (uint8_t charSet : {0x11, 0x13}) {
        CRtrVmg vmg;
        vmg.Initialize();
        BuildRichTree(vmg);
        vmg.m_nCharSet = charSet;
        vmg.m_nTimeZoneType = 0;
        Save(folder + "/rich_" + std::to_string(charSet) + ".ifo", vmg.ToBytes());
    }
    return 0;
}
