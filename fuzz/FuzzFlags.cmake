# SPDX-License-Identifier: ISC
# The fuzz build instruments everything it compiles: coverage for libFuzzer,
# and ASan plus UBSan with every report fatal, so that a fault stops the run
# at the input that caused it.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "KELVORN_BUILD_FUZZ needs clang (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-coverage=trace-cmp
  -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)
# The fuzzer keeps its instances from one input to the next: the module of
# this build (and only this one) can bring an instance back to its initial
# state, through the extra entry KelvornFuzzRestore.
add_compile_definitions(KELVORN_FUZZ_RESTORE)
# For the coverage report (scripts/fuzz-coverage.sh): clang's source coverage.
if(KELVORN_FUZZ_COVERAGE)
  add_compile_options(-fprofile-instr-generate -fcoverage-mapping)
  add_link_options(-fprofile-instr-generate)
endif()
