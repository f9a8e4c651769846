# Cross-building for Windows x86-64 with Debian's mingw-w64, POSIX threads variant (for
# std::thread and std::mutex). The C and C++ runtimes are linked in statically, so the
# module needs nothing beside Windows' own DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(HALVERN_MINGW_HOST x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${HALVERN_MINGW_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${HALVERN_MINGW_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${HALVERN_MINGW_HOST}-windres)
set(CMAKE_AR ${HALVERN_MINGW_HOST}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${HALVERN_MINGW_HOST}-ranlib CACHE FILEPATH "")

# Libraries and headers of the target only from the mingw tree and the drawing stack that
# tools/build-mingw-deps.sh built (its prefix in HALVERN_MINGW_DEPS); programs from the
# build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${HALVERN_MINGW_HOST} ${HALVERN_MINGW_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES HALVERN_MINGW_DEPS)

set(ENV{PKG_CONFIG_LIBDIR}
    "${HALVERN_MINGW_DEPS}/lib/pkgconfig:/usr/${HALVERN_MINGW_HOST}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
# Every library is static: pkg-config must hand out their private dependencies too.
set(PKG_CONFIG_ARGN --static)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Tests run their Windows programs under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
