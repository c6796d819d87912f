// The tests bind libquessa.so by name, as the library does. Under AddressSanitizer the dlopen
// interceptor hides the test's run path, so the component is loaded once by its full path before
// the tests start; a later load by name finds it loaded.
#include <dlfcn.h>

namespace {
const bool g_preloaded = dlopen(QUESSA_LIB_DIR "/libquessa.so", RTLD_NOW) != nullptr;
}
