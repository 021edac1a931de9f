# Cross build of the 32-bit Windows module with Debian's mingw-w64 (posix thread model).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(HIX_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${HIX_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${HIX_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${HIX_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${HIX_MINGW_TRIPLE}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${HIX_MINGW_TRIPLE}-ranlib CACHE FILEPATH "")
set(HIX_OBJDUMP ${HIX_MINGW_TRIPLE}-objdump CACHE FILEPATH "objdump of the target")

set(CMAKE_FIND_ROOT_PATH /usr/${HIX_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every program and DLL of the build carries the C and C++ run times and winpthread
# statically, so that it imports system DLLs only and runs under a bare wine prefix; the
# symbols of those static libraries never reach a DLL's export table.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--exclude-libs,ALL")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--exclude-libs,ALL")
