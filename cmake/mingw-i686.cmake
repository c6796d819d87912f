# Cross-compiles the 32-bit Windows build with Debian's mingw-w64 (the POSIX-thread variant,
# which std::mutex needs): cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake ...
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(RTAV_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${RTAV_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${RTAV_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${RTAV_MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${RTAV_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Its libraries only: the build machine's pkg-config files would bring Linux headers.
set(ENV{PKG_CONFIG_LIBDIR} /usr/${RTAV_MINGW_PREFIX}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
# SSE2 for the vector code (every Windows of the last decade has it); Windows keeps the stack
# aligned to 4 bytes only, so functions realign it before they spill vectors.
set(CMAKE_C_FLAGS_INIT "-msse2 -mstackrealign")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mstackrealign")
