# hix_add_test(<name> SOURCES ... [LIBS ...] [NO_MAIN] [ENVIRONMENT VAR=value ...] [LABELS ...])
# Builds one GoogleTest program and registers it with CTest. On the Windows build the
# program runs under wine through HIX_TEST_LAUNCHER. LABELS "tsan" marks the tests the
# ThreadSanitizer build runs.
if(WIN32 AND NOT DEFINED HIX_TEST_LAUNCHER)
  set(HIX_TEST_LAUNCHER ${CMAKE_SOURCE_DIR}/scripts/wine-run --prefix ${CMAKE_BINARY_DIR}/wineprefix)
endif()

function(hix_add_test name)
  cmake_parse_arguments(A "NO_MAIN" "" "SOURCES;LIBS;ENVIRONMENT;LABELS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  if(A_NO_MAIN)
    target_link_libraries(${name} PRIVATE ${A_LIBS} hix::gtest)
  else()
    target_link_libraries(${name} PRIVATE ${A_LIBS} hix::gtest_main)
  endif()
  hix_warnings(${name})
  if(WIN32)
    target_link_options(${name} PRIVATE -static -static-libgcc -static-libstdc++)
  endif()
  add_test(NAME ${name} COMMAND ${HIX_TEST_LAUNCHER} $<TARGET_FILE:${name}>
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  # A hung test fails after five minutes instead of holding the run.
  set_tests_properties(${name} PROPERTIES TIMEOUT 300)
  if(A_ENVIRONMENT)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${A_ENVIRONMENT}")
  endif()
  if(A_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${A_LABELS}")
  endif()
endfunction()
