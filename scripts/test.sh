#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Runs every test of the project on a fresh Debian 12 machine: installs what
# is missing, builds, and runs each test stage in turn. A stage that fails
# does not stop the others; the summary at the end names each stage with its
# result, and the script fails when any stage failed.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

bash scripts/install-deps.sh

unit_tests() {
  bash scripts/build.sh build
  ctest --test-dir build --output-on-failure -j "$(nproc)"
}

# A processor with AVX2 but without FMA must get kernels it can run (an FMA
# instruction there is illegal); one with both gets the AVX2 kernels. Both
# give the reference's bits. (About half a minute: qemu-x86_64.)
emulated_processors() {
  for cpu in Haswell,-fma Haswell; do
    qemu-x86_64 -cpu "$cpu" build/tests/pitch/pitch_shifter_test \
      --gtest_filter='SimdLevelChoice.*:PitchApproximations.*' 2> >(grep -v "TCG doesn't support" >&2)
  done
}

# Sanitizer builds, then a bounded fuzzing run (about a minute).
sanitizers() { bash scripts/test-sanitizers.sh; }
fuzzing() { bash scripts/test-fuzz.sh 60; }

# Some kernels cannot start 32-bit programs; qemu's user-mode emulator runs
# them there (it emulates SSE arithmetic exactly).
unit_tests_32bit() {
  local emulator=() probe
  probe=$(mktemp -d)
  echo 'int main(void){return 0;}' > "$probe/p.c"
  if ! (gcc -m32 "$probe/p.c" -o "$probe/p" && "$probe/p") 2>/dev/null; then
    emulator=(-DCMAKE_CROSSCOMPILING_EMULATOR="qemu-i386;-L;/")
    echo "(this kernel runs no 32-bit programs: running them under qemu-i386)"
  fi
  rm -rf "$probe"
  bash scripts/build.sh build-32 -DCMAKE_C_FLAGS=-m32 -DCMAKE_CXX_FLAGS=-m32 \
    -DKELVORN_BUILD_BENCH=OFF -DKELVORN_BUILD_HOST=OFF "${emulator[@]}"
  ctest --test-dir build-32 --output-on-failure -j "$(nproc)" -LE long
}

windows() { bash scripts/test-windows.sh build; }
hosts() { bash scripts/test-hosts.sh build; }
release() { bash scripts/test-release.sh build; }
web() { bash scripts/test-web.sh build; }

# Runs one stage in a shell of its own, where any failing command ends it.
results=()
failures=0
stage() {
  local title="$1" rc
  shift
  echo "== $title"
  set +e
  (set -euo pipefail; "$@")
  rc=$?
  set -e
  if [ "$rc" -eq 0 ]; then
    results+=("passed  $title")
  else
    results+=("FAILED  $title (status $rc)")
    failures=$((failures + 1))
  fi
}

stage "Unit tests (optimised build)" unit_tests
stage "Pitch stage on emulated processors with AVX2, without and with FMA" emulated_processors
stage "Unit tests under the sanitizers" sanitizers
stage "Fuzzing" fuzzing
stage "Unit tests (32-bit build)" unit_tests_32bit
stage "Windows build under Wine" windows
stage "Host compatibility (Ardour, Qtractor, MusE)" hosts
stage "Release: Debian packages and archives, built twice, installed, purged" release
stage "Web page in headless Chromium" web

echo "== Summary"
printf '%s\n' "${results[@]}"
[ "$failures" -eq 0 ]
