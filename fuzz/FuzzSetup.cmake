# Included from the top level with PAVERUN_FUZZ on, before any target: checks that the
# compiler has libFuzzer and instruments everything built in this build folder for it
# (coverage for the fuzzer, address and undefined-behaviour checks to turn faults into
# crashes). Use a build folder of its own; fuzz/run.sh makes one with clang.
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_FLAGS -fsanitize=fuzzer)
set(CMAKE_REQUIRED_LINK_OPTIONS -fsanitize=fuzzer)
check_cxx_source_compiles([[
  #include <cstddef>
  #include <cstdint>
  extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }
]] PAVERUN_HAS_LIBFUZZER)
unset(CMAKE_REQUIRED_FLAGS)
unset(CMAKE_REQUIRED_LINK_OPTIONS)
if(PAVERUN_HAS_LIBFUZZER)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
else()
  message(WARNING "PAVERUN_FUZZ: ${CMAKE_CXX_COMPILER} has no -fsanitize=fuzzer (use clang++); no harnesses are built")
endif()
