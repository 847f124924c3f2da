#!/usr/bin/env python3
# SPDX-License-Identifier: ISC
"""Adds up the count lines the fuzzer processes wrote (fuzz/KelvornFuzzer.cpp)
and prints the summary: scripts/fuzz-summary.py COUNTS_FILE FINDINGS."""
import sys

totals = {}
medians = []
for line in open(sys.argv[1]):
    if not line.startswith("kelvorn-fuzz-counts"):
        continue
    fields = dict(f.split("=") for f in line.split()[1:])
    for key in ("sessions", "dispatcher", "parameters", "processing", "frames", "pitch-frames"):
        totals[key] = totals.get(key, 0) + int(fields.get(key, 0))
    totals["cpu"] = totals.get("cpu", 0.0) + float(fields["cpu-seconds"])
    medians.append((int(fields["processing"]), int(fields["median-block"])))
findings = int(sys.argv[2])
if not totals or totals["cpu"] <= 0:
    print(f"host actions: none counted, {findings} findings")
    sys.exit(0)
actions = totals["dispatcher"] + totals["parameters"] + totals["processing"]
cpu = totals["cpu"]
# one process: its exact median; several: the median of theirs, weighted by calls
medians.sort(key=lambda m: m[1])
half, seen, median = sum(m[0] for m in medians) / 2, 0, 0
for calls, m in medians:
    seen += calls
    median = m
    if seen >= half:
        break
share = 100.0 * totals["processing"] / actions if actions else 0.0
print(f"sessions: {totals['sessions']}; per session {actions / max(totals['sessions'], 1):.1f} host actions "
      f"({totals['dispatcher']} dispatcher calls, {totals['parameters']} parameter sets, "
      f"{totals['processing']} processing calls: {share:.1f} %); median block {median} frames")
print(f"frames processed: {totals['frames']} in {cpu:.1f} CPU seconds ({totals['frames'] / cpu:.0f} per second); "
      f"through a pitch stage: {totals['pitch-frames']} ({totals['pitch-frames'] / max(totals['sessions'], 1):.0f} "
      f"per session)")
print(f"host actions: {actions} in {cpu:.1f} CPU seconds ({actions / cpu:.0f} per second), {findings} findings")
