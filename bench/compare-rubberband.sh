#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# One pitched stream of Kelvorn against one channel of Debian's rubberband
# LV2 pitch shifter (package rubberband-lv2), both at 1.4x, both through
# lv2file at blocks of 512 frames on minutes of 44.1 kHz noise:
#
#   bash bench/compare-rubberband.sh BUILD_DIR [MINUTES] [ROUNDS]
#
# Prints the user + system CPU seconds of each whole lv2file run (median of
# ROUNDS rounds, the runs of a round one after the other) and each one's
# cost against rubberband. Kelvorn runs the preset "Walking Up" (one stage
# at 1.4x) at each kernel level this processor has, set through
# KELVORN_SIMD, and "Default" (no pitch stage: the host's file work and the
# rest of the effect). Defaults: 10 minutes, 3 rounds.
set -euo pipefail
build="$(cd "${1:?usage: compare-rubberband.sh BUILD_DIR [MINUTES] [ROUNDS]}" && pwd)"
minutes="${2:-10}" rounds="${3:-3}"
rubberband="http://breakfastquay.com/rdf/lv2-rubberband#mono"
# shellcheck source=/dev/null
source "$build/kelvorn-table.sh"
: "${kLv2Uri:?kelvorn-table.sh of the build names the plug-in}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/lv2"
cp -r "$build/Kelvorn.lv2" "$work/lv2/"
export LV2_PATH="$work/lv2:/usr/lib/lv2"
lv2ls | grep -qxF "$rubberband" || { echo "rubberband-lv2 is not installed (apt-get install rubberband-lv2)" >&2; exit 1; }

# 16-bit noise: random bytes, mono for rubberband, stereo for Kelvorn.
python3 - "$work" "$minutes" <<'EOF'
import os, sys, wave
work, minutes = sys.argv[1], float(sys.argv[2])
frames = int(44100 * 60 * minutes)
for name, channels in (("mono", 1), ("stereo", 2)):
    with wave.open(os.path.join(work, name + ".wav"), "wb") as w:
        w.setnchannels(channels); w.setsampwidth(2); w.setframerate(44100)
        for start in range(0, frames, 441000):
            w.writeframes(os.urandom(2 * channels * min(441000, frames - start)))
EOF

# Kernel levels this processor has, lowest first: the flags simdLevelSupported
# (effect/pitch/CpuFeatures.cpp) asks for, so that no row runs a lower level
# than its name says (KELVORN_SIMD only ever lowers the level).
levels=(sse2)
grep -qw avx2 /proc/cpuinfo && grep -qw fma /proc/cpuinfo && levels+=(avx2)
grep -qw avx512f /proc/cpuinfo && grep -qw avx512vl /proc/cpuinfo && grep -qw avx512dq /proc/cpuinfo && levels+=(avx512)

# cpu_seconds NAME ENV... -- LV2FILE_ARGS...: user + system CPU seconds of one lv2file run
cpu_seconds() {
  local name="$1"; shift
  local environment=()
  while [ "$1" != -- ]; do environment+=("$1"); shift; done
  shift
  local TIMEFORMAT='%U %S' times
  times=$( { time env "${environment[@]}" lv2file --ignore-clipping -b 512 -o "$work/out.wav" "$@" >"$work/$name.log" 2>&1; } 2>&1 )
  awk '{ printf "%.2f\n", $1 + $2 }' <<<"$times"
}

runs=("rubberband, mono" "Default")
for level in "${levels[@]}"; do runs+=("Walking Up, $level"); done
declare -A seconds
for ((round = 1; round <= rounds; round++)); do
  seconds["rubberband, mono"]+=" $(cpu_seconds rubberband -- -i "$work/mono.wav" -p semitones:5 -p cents:83 "$rubberband")"
  seconds["Default"]+=" $(cpu_seconds default -- -i "$work/stereo.wav" -P Default "$kLv2Uri")"
  for level in "${levels[@]}"; do
    seconds["Walking Up, $level"]+=" $(cpu_seconds "$level" KELVORN_SIMD="$level" -- -i "$work/stereo.wav" -P "Walking Up" "$kLv2Uri")"
  done
  echo "round $round of $rounds done" >&2
done

median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
reference=$(median <<<"${seconds["rubberband, mono"]}")
printf '%-24s %8s %12s   %s\n' run "CPU s" "/ rubberband" "rounds"
for run in "${runs[@]}"; do
  value=$(median <<<"${seconds[$run]}")
  printf '%-24s %8s %12s  %s\n' "$run" "$value" "$(awk -v a="$value" -v b="$reference" 'BEGIN { printf "%.2f", a / b }')" "${seconds[$run]}"
done
