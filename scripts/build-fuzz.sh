#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Builds the libFuzzer targets (the VST module through its record, the LV2
# descriptor, the CLAP entry, the VST3 factory) into build-fuzz/ with clang, everything under
# ASan and UBSan (the configuration both fuzz commands use).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g" -DKELVORN_BUILD_FUZZ=ON \
  -DKELVORN_BUILD_TESTS=OFF -DKELVORN_BUILD_BENCH=OFF -DKELVORN_BUILD_HOST=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target kelvorn_fuzzer kelvorn_lv2_fuzzer kelvorn_clap_fuzzer \
  kelvorn_vst3_fuzzer
