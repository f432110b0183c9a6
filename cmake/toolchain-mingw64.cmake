# Cross-building for 64-bit Windows with Debian's mingw-w64 (posix threads), linked statically.
# KESSARIA_DEPS_PREFIX (a CMake variable or the environment) names the folder where
# tools/windows/setup.sh installed SDL2, SDL2_mixer, libpng, zlib and GoogleTest.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KESSARIA_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KESSARIA_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KESSARIA_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KESSARIA_MINGW_TRIPLE}-windres)

if(NOT KESSARIA_DEPS_PREFIX AND DEFINED ENV{KESSARIA_DEPS_PREFIX})
  set(KESSARIA_DEPS_PREFIX $ENV{KESSARIA_DEPS_PREFIX})
endif()
# try_compile projects read this file again; they need the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KESSARIA_DEPS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${KESSARIA_MINGW_TRIPLE})
if(KESSARIA_DEPS_PREFIX)
  list(APPEND CMAKE_FIND_ROOT_PATH ${KESSARIA_DEPS_PREFIX})
  list(APPEND CMAKE_PREFIX_PATH ${KESSARIA_DEPS_PREFIX})
  # pkg-config sees only the private prefix, never the build machine's own .pc files.
  set(ENV{PKG_CONFIG_LIBDIR} ${KESSARIA_DEPS_PREFIX}/lib/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Everything static: the program then needs only the DLLs that come with Windows.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)

# Tests (and their discovery) run through wine, and only from ctest (tools/windows/wine-ctest.sh
# prepares wine): listing the tests right after linking would start wine from the build.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
