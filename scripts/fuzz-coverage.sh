#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Line coverage of vst/ and effect/ reached by the fuzz corpus:
# scripts/fuzz-coverage.sh [CORPUS_DIR...] (default fuzz/corpus fuzz/regressions).
# Builds the fuzz target with clang's source coverage into build-coverage/,
# replays every session once and prints llvm-cov's per-file report; the
# line-by-line view is written to build-coverage/report/index.html.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
if [ "$#" -eq 0 ]; then set -- fuzz/corpus fuzz/regressions; fi

cmake -S . -B build-coverage -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g" -DKELVORN_BUILD_FUZZ=ON -DKELVORN_FUZZ_COVERAGE=ON \
  -DKELVORN_BUILD_TESTS=OFF -DKELVORN_BUILD_BENCH=OFF -DKELVORN_BUILD_HOST=OFF >/dev/null
cmake --build build-coverage -j "$(nproc)" --target kelvorn_fuzzer
rm -rf build-coverage/profiles && mkdir -p build-coverage/profiles
# -runs=0: each session of the corpus once, no fuzzing; %m keeps the
# program's and the module's profiles apart
LLVM_PROFILE_FILE="build-coverage/profiles/%m-%p.profraw" KELVORN_FUZZ_STATS=/dev/null ASAN_OPTIONS=detect_leaks=0 \
  build-coverage/fuzz/kelvorn_fuzzer -runs=0 -timeout=60 -rss_limit_mb=4096 -max_len=16384 "$@" >/dev/null 2>&1
llvm-profdata merge -sparse build-coverage/profiles/*.profraw -o build-coverage/corpus.profdata
objects=(build-coverage/Kelvorn.so -object build-coverage/fuzz/kelvorn_fuzzer)
llvm-cov report "${objects[@]}" -instr-profile=build-coverage/corpus.profdata "$root/vst" "$root/effect" "$root/text"
llvm-cov show "${objects[@]}" -instr-profile=build-coverage/corpus.profdata -format=html \
  -output-dir=build-coverage/report "$root/vst" "$root/effect" "$root/text" >/dev/null
echo "line by line: build-coverage/report/index.html"
