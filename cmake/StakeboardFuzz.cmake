# STAKEBOARD_FUZZ builds the targets in fuzz/ as libFuzzer fuzzers under the address and undefined-behaviour
# sanitizers. Needs clang (19: older ones cannot compile libstdc++ 12's <expected>). Every library is
# instrumented for coverage; only the fuzz executables link libFuzzer itself (fuzz/CMakeLists.txt).
if(STAKEBOARD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "STAKEBOARD_FUZZ needs clang: configure with CC=clang-19 CXX=clang++-19")
  endif()
  if(SANITIZE)
    message(FATAL_ERROR "STAKEBOARD_FUZZ brings its own sanitizers: leave SANITIZE empty")
  endif()
  if(STAKEBOARD_BUILD_UI)
    message(FATAL_ERROR "STAKEBOARD_FUZZ builds the layers without Qt: add -DSTAKEBOARD_BUILD_UI=OFF")
  endif()
  set(_fuzz_flags -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                  -fno-omit-frame-pointer)
  add_compile_options(${_fuzz_flags})
  add_link_options(-fsanitize=address,undefined)
  message(STATUS "Fuzzing build: libFuzzer with address and undefined-behaviour sanitizers")
endif()
