#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# Builds the libFuzzer target with clang (ASan + UBSan) and fuzzes the
# plug-in for a bounded time: scripts/test-fuzz.sh [seconds] (default 60).
# Starts from the seed corpus and the regression sessions; the repository is
# not changed. A crash leaves its input as build-fuzz/crash-*: add it to
# fuzz/regressions/ once fixed, so the normal test run replays it.
# Ends with the summary line
#   host actions: N in S CPU seconds (R per second), F findings
# counting the dispatcher calls, parameter sets and processing calls made on
# the instance under test (not on the instances it is compared with).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
seconds="${1:-60}"

echo "== Fuzzing the plug-in (${seconds} s)"
start=$SECONDS
bash scripts/build-fuzz.sh
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# (progress lines about new coverage are left out of the log)
set +e
KELVORN_FUZZ_STATS="$work/counts" ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  build-fuzz/fuzz/kelvorn_fuzzer -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -max_len=16384 -len_control=0 \
  -print_final_stats=1 -artifact_prefix=build-fuzz/ "$work" fuzz/corpus fuzz/regressions 2>&1 |
  grep -vE '^#[0-9]+[[:space:]]+(NEW|REDUCE|pulse)'
status=${PIPESTATUS[0]}
set -e
touch "$work/counts"
echo "(fuzz stage: $((SECONDS - start)) s)"
if [ "$status" -ne 0 ]; then
  echo "the fuzzer found a fault (exit $status): see above"
  python3 scripts/fuzz-summary.py "$work/counts" 1
  exit 1
fi
python3 scripts/fuzz-summary.py "$work/counts" 0
