# Every built file lands in one folder per build, so that a host finds the module and the
# host framework side by side.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)

if(HIX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # rapidjson 1.1.0's internal stack adds an offset to its null buffer before its first
  # allocation; clang's pointer-overflow check stops on that inside the dependency.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_compile_options(-fno-sanitize=pointer-overflow)
  endif()
endif()
if(HIX_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  # GCC warns that ThreadSanitizer does not model std::atomic_thread_fence (used inside
  # libstdc++ and asio); that is no fault of our code and must not fail the build.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-tsan)
  endif()
  add_link_options(-fsanitize=thread)
endif()

# Warnings as errors on our own code (never on dependencies).
function(hix_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror -Wshadow -Wno-attributes)
endfunction()
