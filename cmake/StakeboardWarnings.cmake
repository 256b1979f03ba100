# Every target of the project links stakeboard_warnings; nothing else sets warning flags.
add_library(stakeboard_warnings INTERFACE)
target_compile_options(stakeboard_warnings INTERFACE
  -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wpedantic)

# The lock rules of core/thread_safety.h, checked by clang over the layers without Qt (core, rpc, poll link
# this; their tests and the window do not). Only with clang: g++ has no such analysis.
option(STAKEBOARD_THREAD_SAFETY "Fail the build of core, rpc and poll on a broken lock rule (clang only)" OFF)
add_library(stakeboard_thread_safety INTERFACE)
if(STAKEBOARD_THREAD_SAFETY)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "STAKEBOARD_THREAD_SAFETY needs clang (-DCMAKE_CXX_COMPILER=clang++-19)")
  endif()
  target_compile_options(stakeboard_thread_safety INTERFACE -Wthread-safety -Werror=thread-safety)
endif()
