#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# The Windows stage: cross-builds the plug-ins and the tests that need nothing
# Linux-only, runs them under wine64, and compares the output bits of the DLL
# and of the CLAP plug-in with the Linux VST 2.4 module's, through test hosts
# built from the same sources for both systems.
#   scripts/test-windows.sh [LINUX_BUILD_DIR]   (default: build)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
linux="${1:-build}"
win=build-windows
start=$SECONDS

bash scripts/build-windows.sh "$win"
[ -x "$linux/tests/render/render_checksums" ] || bash scripts/build.sh "$linux"
vst3="$win/Kelvorn.vst3/Contents/x86_64-win/Kelvorn.vst3"

# A prefix of our own; the 64-bit loader itself, so that a wine32 installed
# by someone else cannot take over (it cannot start here).
# No .NET or HTML engine: a fresh prefix would otherwise try to install them.
export WINEPREFIX="$root/$win/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
wine=wine64
if [ -x /usr/lib/wine/wine64 ]; then
  wine=/usr/lib/wine/wine64
  export WINELOADER=/usr/lib/wine/wine64
fi
wineserver=wineserver
[ -x /usr/lib/wine/wineserver ] && wineserver=/usr/lib/wine/wineserver
trap '"$wineserver" -k 2>/dev/null || true' EXIT
# One server, and Wine's own background services, for the whole stage, started
# here with their output discarded: a service started by a test would inherit
# CTest's output pipe and keep the test "running" until the server quits.
mkdir -p "$WINEPREFIX"
"$wineserver" -p
"$wine" wineboot -i >/dev/null 2>&1 </dev/null || true

echo "== Windows: exports and imports"
for binary in "$win/Kelvorn.dll" "$vst3" "$win/Kelvorn.clap"; do
  echo "$binary:"
  x86_64-w64-mingw32-objdump -p "$binary" |
    sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p;/DLL Name:/p'
done

echo "== Windows: unit tests under wine64"
ctest --test-dir "$win" --output-on-failure -j "$(nproc)"

echo "== Windows: the DLL and the VST3 module against the Linux module, bit for bit, at every kernel level"
expected=$(mktemp)
actual=$(mktemp)
# KELVORN_SIMD can only lower the level: on a processor without AVX-512 the
# avx512 run repeats the best level it has, on both systems alike.
for level in sse2 avx2 avx512; do
  KELVORN_SIMD=$level "$linux/tests/render/render_checksums" "$linux/Kelvorn.so" > "$expected"
  KELVORN_SIMD=$level "$wine" "$win/tests/render/render_checksums.exe" "$win/Kelvorn.dll" | tr -d '\r' > "$actual"
  if ! diff "$expected" "$actual"; then
    echo "at level $level the Windows DLL's output differs from the Linux module's (< Linux, > Windows)"
    exit 1
  fi
  KELVORN_SIMD=$level "$wine" "$win/tests/vst3/vst3_render_checksums.exe" "$vst3" | tr -d '\r' > "$actual"
  if ! diff "$expected" "$actual"; then
    echo "at level $level the Windows VST3 module's output differs from the Linux module's (< Linux, > Windows)"
    exit 1
  fi
  echo "$level: $(wc -l < "$expected") renders identical ($(awk '{n += $3} END {print n}' "$expected") frames per channel)"
  KELVORN_SIMD=$level "$wine" "$win/tests/render/clap_render_checksums.exe" "$win/Kelvorn.clap" | tr -d '\r' > "$actual"
  if ! diff "$expected" "$actual"; then
    echo "at level $level the Windows CLAP plug-in's output differs from the Linux VST 2.4 module's (< Linux, > Windows)"
    exit 1
  fi
  echo "$level: the Windows CLAP plug-in renders the same"
done
rm -f "$expected" "$actual"
echo "(Windows stage: $((SECONDS - start)) s)"
