# hix_add_test(<name> SOURCES ... [LIBS ...] [NO_MAIN] [ENVIRONMENT VAR=value ...])
# Builds one GoogleTest program and registers it with CTest. On the Windows build the
# program runs under wine through HIX_TEST_LAUNCHER.
function(hix_add_test name)
  cmake_parse_arguments(A "NO_MAIN" "" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  if(A_NO_MAIN)
    target_link_libraries(${name} PRIVATE ${A_LIBS} hix::gtest)
  else()
    target_link_libraries(${name} PRIVATE ${A_LIBS} hix::gtest_main)
  endif()
  hix_warnings(${name})
  add_test(NAME ${name} COMMAND ${HIX_TEST_LAUNCHER} $<TARGET_FILE:${name}>
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  if(A_ENVIRONMENT)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${A_ENVIRONMENT}")
  endif()
endfunction()
