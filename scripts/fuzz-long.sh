#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# The long fuzz run: scripts/fuzz-long.sh HOURS (fractions allowed, e.g. 0.5).
# Runs the libFuzzer target on every core (fork mode, one job per core) for
# that long, starting from fuzz/corpus and fuzz/regressions; the inputs that
# reach something new are added to fuzz/corpus (commit them, see README).
# Faults do not stop the run: each one's input is kept as
# build-fuzz/findings/crash-* (or leak-*, timeout-*, oom-*). Ends with the
# same summary line as scripts/test-fuzz.sh.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
hours="${1:?usage: scripts/fuzz-long.sh HOURS}"
seconds="$(python3 -c "print(max(1, round(float('$hours') * 3600)))")"
jobs="$(nproc)"

echo "== Fuzzing the plug-in on $jobs cores for $seconds s"
bash scripts/build-fuzz.sh
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p build-fuzz/findings
before="$(find build-fuzz/findings -type f | wc -l)"
# (progress lines of the fork mode are left out of the log)
set +e
KELVORN_FUZZ_STATS="$work/counts" ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  build-fuzz/fuzz/kelvorn_fuzzer -fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
  -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -max_len=16384 -len_control=0 \
  -artifact_prefix=build-fuzz/findings/ fuzz/corpus fuzz/regressions 2>&1 |
  grep -vE '^#[0-9]+: cov: |^INFO: (log|RUN)'
status=${PIPESTATUS[0]}
set -e
touch "$work/counts"
# Keep the corpus small: the hand-made seeds (named, see fuzz/make_seeds.py)
# and of the rest only what reaches something they do not.
echo "== Minimising the corpus"
mkdir -p "$work/kept" "$work/grown"
grown=(fuzz/corpus/*)
for file in "${grown[@]}"; do
  if [[ "$(basename "$file")" =~ ^[0-9a-f]{40}$ ]]; then cp "$file" "$work/grown/"; else cp "$file" "$work/kept/"; fi
done
build-fuzz/fuzz/kelvorn_fuzzer -merge=1 -timeout=20 -rss_limit_mb=4096 -max_len=16384 \
  "$work/kept" "$work/grown" >"$work/merge.log" 2>&1 || { tail -20 "$work/merge.log"; exit 1; }
# only now, with the merge done, the grown files make way for what it kept
find fuzz/corpus -type f -regextype egrep -regex '.*/[0-9a-f]{40}' -delete
cp -n "$work/kept/"* fuzz/corpus/
findings=$(( $(find build-fuzz/findings -type f | wc -l) - before ))
echo "corpus: $(find fuzz/corpus -type f | wc -l) sessions, $(du -sh fuzz/corpus | cut -f1)"
if [ "$findings" -gt 0 ]; then
  echo "findings: see build-fuzz/findings/ (replay one: build-fuzz/fuzz/kelvorn_fuzzer FILE; KELVORN_SESSION_TRACE=1 shows its steps)"
fi
python3 scripts/fuzz-summary.py "$work/counts" "$findings"
[ "$findings" -eq 0 ] && [ "$status" -eq 0 ]
