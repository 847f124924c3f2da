#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Builds the libFuzzer targets with clang (ASan + UBSan) and fuzzes the
# plug-in for a bounded time: scripts/test-fuzz.sh [seconds] (default 60),
# half of them the VST module through its record, a quarter the CLAP
# plug-in through its entry, a quarter the VST3 plug-in through its factory.
# Each starts from the seed corpus (the CLAP and VST3 plug-ins from its
# hand-made seeds) and the regression sessions; the repository is not
# changed. A crash leaves its input as build-fuzz/crash-*
# (build-fuzz/clap-crash-*, build-fuzz/vst3-crash-* for the CLAP and VST3
# sessions): add it to fuzz/regressions/ once fixed, so the normal test run
# replays it.
# Ends with a summary per target, the VST module's last, each ending with
#   host actions: N in S CPU seconds (R per second), F findings
# counting the calls made on the instance under test (not on the instances
# it is compared with): for the VST module dispatcher calls, parameter sets
# and processing calls; for the CLAP plug-in its calls, parameter events and
# process calls; for the VST3 plug-in its calls, parameter-change points
# and process calls.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
seconds="${1:-60}"
clap_seconds=$((seconds / 4 > 0 ? seconds / 4 : 1))
vst3_seconds=$clap_seconds
vst_seconds=$((seconds - clap_seconds - vst3_seconds > 0 ? seconds - clap_seconds - vst3_seconds : 1))

echo "== Fuzzing the plug-in (${seconds} s: ${vst_seconds} s the VST module, ${clap_seconds} s the CLAP plug-in," \
  "${vst3_seconds} s the VST3 plug-in)"
start=$SECONDS
bash scripts/build-fuzz.sh
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/vst" "$work/clap" "$work/vst3" "$work/clap-seeds"
# A CLAP or VST3 session makes two instances afresh, so those plug-ins start
# from the hand-made seeds only (every kept session is replayed as a CLAP and
# a VST3 session by the normal test run, fuzz_clap_replay_test and
# fuzz_vst3_replay_test).
find fuzz/corpus -maxdepth 1 -type f ! -name '.*' -regextype posix-extended ! -regex '.*/[0-9a-f]{40}' -exec cp {} "$work/clap-seeds/" \;
options=(-timeout=20 -rss_limit_mb=4096 -max_len=16384 -len_control=0 -print_final_stats=1)
# (progress lines about new coverage are left out of the log)
set +e
KELVORN_FUZZ_STATS="$work/counts" ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  build-fuzz/fuzz/kelvorn_fuzzer -max_total_time="$vst_seconds" "${options[@]}" \
  -artifact_prefix=build-fuzz/ "$work/vst" fuzz/corpus fuzz/regressions 2>&1 |
  grep -vE '^#[0-9]+[[:space:]]+(NEW|REDUCE|pulse)'
status=${PIPESTATUS[0]}
KELVORN_CLAP_FUZZ_STATS="$work/clap-counts" ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  build-fuzz/fuzz/kelvorn_clap_fuzzer -max_total_time="$clap_seconds" "${options[@]}" \
  -artifact_prefix=build-fuzz/clap- "$work/clap" "$work/clap-seeds" fuzz/regressions 2>&1 |
  grep -vE '^#[0-9]+[[:space:]]+(NEW|REDUCE|pulse)'
clap_status=${PIPESTATUS[0]}
KELVORN_VST3_FUZZ_STATS="$work/vst3-counts" ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  build-fuzz/fuzz/kelvorn_vst3_fuzzer -max_total_time="$vst3_seconds" "${options[@]}" \
  -artifact_prefix=build-fuzz/vst3- "$work/vst3" "$work/clap-seeds" fuzz/regressions 2>&1 |
  grep -vE '^#[0-9]+[[:space:]]+(NEW|REDUCE|pulse)'
vst3_status=${PIPESTATUS[0]}
set -e
touch "$work/counts" "$work/clap-counts" "$work/vst3-counts"
echo "(fuzz stage: $((SECONDS - start)) s)"
echo "the CLAP plug-in:"
python3 scripts/fuzz-summary.py "$work/clap-counts" $((clap_status != 0))
echo "the VST3 plug-in:"
python3 scripts/fuzz-summary.py "$work/vst3-counts" $((vst3_status != 0))
echo "the VST module:"
python3 scripts/fuzz-summary.py "$work/counts" $((status != 0))
if [ "$status" -ne 0 ] || [ "$clap_status" -ne 0 ] || [ "$vst3_status" -ne 0 ]; then
  echo "the fuzzer found a fault (exit $status for the VST module, $clap_status for the CLAP plug-in," \
    "$vst3_status for the VST3 plug-in): see above"
  exit 1
fi
