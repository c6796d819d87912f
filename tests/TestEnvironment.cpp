// Every test executable starts with the variables that tell it where the fixtures, the built
// libraries and executables and the sources are (values from the build, unless already set).
#include <cstdlib>

namespace {

struct TestEnvironment {
    TestEnvironment()
    {
        setenv("RTAV_TEST_DATA", RTAV_TEST_DATA_DEFAULT, 0);
        setenv("RTAV_LIB_DIR", RTAV_LIB_DIR_DEFAULT, 0);
        setenv("RTAV_BIN_DIR", RTAV_BIN_DIR_DEFAULT, 0);
        setenv("RTAV_SOURCE_DIR", RTAV_SOURCE_DIR_DEFAULT, 0);
    }
};

const TestEnvironment environment;

}  // namespace
