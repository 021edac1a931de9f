# Windows build: the libraries Debian ships only for Linux are compiled here with the
# cross toolchain, from Debian's own sources.
#
# hix::http_parser — http-parser 2.9.4 from Debian's source package (fetched with
# `apt-get source`, which applies Debian's patches, CVE-2020-8287 among them), compiled the
# way Debian compiles libhttp-parser: the upstream Makefile's "library" target, i.e.
# -DHTTP_PARSER_STRICT=0 -O3 -Wall -Wextra. (Debian's hardening flags -fstack-protector-strong
# and -D_FORTIFY_SOURCE=2 are left out: with mingw they pull in libssp.)
#
# hix::zlib — Debian's libz-mingw-w64-dev, its static archive (libz.a, not the import library
# of zlib1.dll), so that the module DLL imports system DLLs only.
#
# hix::gtest, hix::gtest_main — GoogleTest from /usr/src/googletest (Debian's googletest).

# The same Debian version as the native build's libhttp-parser-dev, so that both builds parse
# with the same patched library (a later Debian update of the package moves both).
execute_process(COMMAND dpkg-query -W -f=\${Version} libhttp-parser-dev
                OUTPUT_VARIABLE hix_native_http_parser RESULT_VARIABLE hix_dpkg_result ERROR_QUIET)
if(NOT hix_dpkg_result EQUAL 0 OR hix_native_http_parser STREQUAL "")
  set(hix_native_http_parser "2.9.4-5")
endif()
set(HIX_HTTP_PARSER_DEB_VERSION "${hix_native_http_parser}" CACHE STRING "Debian version of the http-parser source package")
# Upstream version: without an epoch and without the Debian revision.
string(REGEX REPLACE "^[0-9]+:" "" hix_http_parser_upstream "${HIX_HTTP_PARSER_DEB_VERSION}")
string(REGEX REPLACE "-[^-]*$" "" hix_http_parser_upstream "${hix_http_parser_upstream}")
set(HIX_DEPS_DIR ${CMAKE_BINARY_DIR}/_deps)
set(HIX_HTTP_PARSER_SRC ${HIX_DEPS_DIR}/http-parser-${hix_http_parser_upstream})

if(NOT EXISTS ${HIX_HTTP_PARSER_SRC}/http_parser.c)
  file(MAKE_DIRECTORY ${HIX_DEPS_DIR})
  message(STATUS "Fetching Debian source http-parser=${HIX_HTTP_PARSER_DEB_VERSION}")
  execute_process(
    COMMAND apt-get source -q http-parser=${HIX_HTTP_PARSER_DEB_VERSION}
    WORKING_DIRECTORY ${HIX_DEPS_DIR}
    RESULT_VARIABLE apt_result
    OUTPUT_VARIABLE apt_output
    ERROR_VARIABLE apt_output)
  if(NOT apt_result EQUAL 0 OR NOT EXISTS ${HIX_HTTP_PARSER_SRC}/http_parser.c)
    message(FATAL_ERROR "apt-get source http-parser failed (is a deb-src entry configured? "
                        "scripts/install-deps.sh adds one):\n${apt_output}")
  endif()
endif()
if(NOT EXISTS ${HIX_HTTP_PARSER_SRC}/debian/patches/CVE-2020-8287.patch)
  message(FATAL_ERROR "http-parser source at ${HIX_HTTP_PARSER_SRC} lacks Debian's patches")
endif()

add_library(hix_http_parser STATIC ${HIX_HTTP_PARSER_SRC}/http_parser.c)
target_compile_definitions(hix_http_parser PRIVATE HTTP_PARSER_STRICT=0)
target_compile_options(hix_http_parser PRIVATE -O3 -Wall -Wextra)
target_include_directories(hix_http_parser SYSTEM INTERFACE ${HIX_HTTP_PARSER_SRC})
add_library(hix::http_parser ALIAS hix_http_parser)

find_path(HIX_ZLIB_INCLUDE zlib.h REQUIRED)
find_library(HIX_ZLIB_STATIC_LIB NAMES libz.a REQUIRED)
add_library(hix_zlib INTERFACE)
target_include_directories(hix_zlib SYSTEM INTERFACE ${HIX_ZLIB_INCLUDE})
target_link_libraries(hix_zlib INTERFACE ${HIX_ZLIB_STATIC_LIB})
add_library(hix::zlib ALIAS hix_zlib)

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${HIX_DEPS_DIR}/googletest EXCLUDE_FROM_ALL)

add_library(hix_gtest INTERFACE)
target_link_libraries(hix_gtest INTERFACE gtest gmock)
add_library(hix::gtest ALIAS hix_gtest)
add_library(hix_gtest_main INTERFACE)
target_link_libraries(hix_gtest_main INTERFACE gtest_main hix_gtest)
add_library(hix::gtest_main ALIAS hix_gtest_main)

# System libraries the Windows platform layer calls into (shlwapi for PathCombineW; shell32
# and advapi32 are in mingw's default set already), linked into every program of the build
# so that no target file has to name them. The linker imports only what is used.
string(APPEND CMAKE_C_STANDARD_LIBRARIES " -lshlwapi -lshell32 -ladvapi32")
string(APPEND CMAKE_CXX_STANDARD_LIBRARIES " -lshlwapi -lshell32 -ladvapi32")
