# Cross-builds the Windows program with Debian's mingw-w64 compilers, the
# POSIX-thread flavour (g++-mingw-w64-x86-64-posix), which std::thread needs.
# The runtime libraries are linked in statically, so the exe imports only
# DLLs that every Windows system has.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TIBRASK_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TIBRASK_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TIBRASK_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TIBRASK_MINGW_PREFIX}-windres)
set(CMAKE_STRIP ${TIBRASK_MINGW_PREFIX}-strip CACHE FILEPATH "The strip for the target's programs")

# Headers and libraries from the target's own sysroot only; programs from
# the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${TIBRASK_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# libgcc, libstdc++ and winpthread inside the exe, not as DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs run under wine; tests are listed when ctest runs, so the
# build itself never starts wine.
find_program(TIBRASK_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(TIBRASK_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TIBRASK_WINE})
endif()
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
