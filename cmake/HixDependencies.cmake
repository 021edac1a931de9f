# Dependencies, all Debian's: hix::http_parser, hix::zlib, hix::rapidjson, hix::gtest. The rapidjson choice is made here and nowhere else: Debian 12
# ships 1.1.0 (no MemberReserve / MemberCapacity).
if(NOT WIN32)
  find_path(HIX_HTTP_PARSER_INCLUDE http_parser.h REQUIRED)
  find_library(HIX_HTTP_PARSER_LIB http_parser REQUIRED)
  add_library(hix_http_parser INTERFACE)
  target_include_directories(hix_http_parser SYSTEM INTERFACE ${HIX_HTTP_PARSER_INCLUDE})
  target_link_libraries(hix_http_parser INTERFACE ${HIX_HTTP_PARSER_LIB})
  add_library(hix::http_parser ALIAS hix_http_parser)

  # hix::zlib — Debian's zlib1g-dev (gzip and deflate content codings).
  find_package(ZLIB REQUIRED)
  add_library(hix_zlib INTERFACE)
  target_link_libraries(hix_zlib INTERFACE ZLIB::ZLIB)
  add_library(hix::zlib ALIAS hix_zlib)

  find_package(GTest REQUIRED)
  add_library(hix_gtest INTERFACE)
  target_link_libraries(hix_gtest INTERFACE GTest::gtest GTest::gmock)
  add_library(hix::gtest ALIAS hix_gtest)
  add_library(hix_gtest_main INTERFACE)
  target_link_libraries(hix_gtest_main INTERFACE GTest::gtest_main hix_gtest)
  add_library(hix::gtest_main ALIAS hix_gtest_main)
else()
  include(HixWindowsDependencies)
endif()

find_path(HIX_RAPIDJSON_INCLUDE rapidjson/document.h PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
if(WIN32)
  # rapidjson is header-only and the same for both builds, but /usr/include must not reach
  # the cross compiler's search path: the Windows build sees the rapidjson folder alone.
  set(HIX_RAPIDJSON_WIN_INCLUDE ${CMAKE_BINARY_DIR}/_deps/rapidjson-include)
  file(MAKE_DIRECTORY ${HIX_RAPIDJSON_WIN_INCLUDE})
  file(CREATE_LINK ${HIX_RAPIDJSON_INCLUDE}/rapidjson ${HIX_RAPIDJSON_WIN_INCLUDE}/rapidjson SYMBOLIC)
  set(HIX_RAPIDJSON_INCLUDE ${HIX_RAPIDJSON_WIN_INCLUDE})
endif()
add_library(hix_rapidjson INTERFACE)
target_include_directories(hix_rapidjson SYSTEM INTERFACE ${HIX_RAPIDJSON_INCLUDE})
add_library(hix::rapidjson ALIAS hix_rapidjson)
