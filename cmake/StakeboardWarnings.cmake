# Every target of the project links stakeboard_warnings; nothing else sets warning flags.
add_library(stakeboard_warnings INTERFACE)
target_compile_options(stakeboard_warnings INTERFACE
  -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wpedantic)
