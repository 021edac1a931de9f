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

# Symbols of the static run-time libraries never reach a DLL's export table.
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-Wl,--exclude-libs,ALL")
