#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Builds the libFuzzer targets with clang (ASan + UBSan) and fuzzes the
# plug-in for a bounded time: scripts/test-fuzz.sh [seconds] (default 60),
# three quarters of them the VST module through its record, one quarter the CLAP
# plug-in through its entry. Both start from the seed corpus (the CLAP
# plug-in from its hand-made seeds) and the regression sessions; the
# repository is not changed. A crash leaves its
# input as build-fuzz/crash-* (build-fuzz/clap-crash-* for the CLAP
# sessions): add it to fuzz/regressions/ once fixed, so the normal test run
# replays it.
# Ends with a summary per target, the VST module's last, each ending with
#   host actions: N in S CPU seconds (R per second), F findings
# counting the calls made on the instance under test (not on the instances
# it is compared with): for the VST module dispatcher calls, parameter sets
# and processing calls; for the CLAP plug-in its calls, parameter events and
# process calls.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
seconds="${1:-60}"
clap_seconds=$((seconds / 4 > 0 ? seconds / 4 : 1))
vst_seconds=$((seconds - clap_seconds > 0 ? seconds - clap_seconds : 1))

echo "== Fuzzing the plug-in (${seconds} s: ${vst_seconds} s the VST module, ${clap_seconds} s the CLAP plug-in)"
start=$SECONDS
bash scripts/build-fuzz.sh
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/vst" "$work/clap" "$work/clap-seeds"
# A CLAP session makes two instances afresh, so the CLAP plug-in starts from
# the hand-made seeds only (every kept session is replayed as a CLAP session
# by the normal test run, fuzz_clap_replay_test).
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
set -e
touch "$work/counts" "$work/clap-counts"
echo "(fuzz stage: $((SECONDS - start)) s)"
echo "the CLAP plug-in:"
python3 scripts/fuzz-summary.py "$work/clap-counts" $((clap_status != 0))
echo "the VST module:"
python3 scripts/fuzz-summary.py "$work/counts" $((status != 0))
if [ "$status" -ne 0 ] || [ "$clap_status" -ne 0 ]; then
  echo "the fuzzer found a fault (exit $status for the VST module, $clap_status for the CLAP plug-in): see above"
  exit 1
fi
