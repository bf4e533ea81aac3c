# Everything compiled in the fuzz build carries coverage for libFuzzer and the
# address and undefined-behaviour checks; any undefined behaviour stops the run.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "KORVANE_FUZZ needs clang (tools/fuzz-smoke configures clang-14)")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g)
add_link_options(-fsanitize=address,undefined)
enable_testing()
