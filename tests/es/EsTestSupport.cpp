#include "EsTestSupport.h"

#include <fstream>
#include <iterator>

std::string FixturePath(const std::string& name) { return TestData(name).string(); }

Bytes ReadFixture(const std::string& name)
{
    std::ifstream in(FixturePath(name), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
