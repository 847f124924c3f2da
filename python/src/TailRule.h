// SPDX-License-Identifier: ISC
// How long the effect rings out after its input ends, by the rules of
// `kelvorn render` (host/RenderJob.h): until the output has stayed below
// -90 dBFS for 3 s at any rate, or for as long as the current delays add
// up to if that is longer, at most 30 s, the last 10 ms before a cut faded;
// or a fixed length, faded the same way. Any thread that may read the
// effect's parameters.
#pragma once

#include "KelvornCore.h"
#include "TailDetector.h"

TailDetector tailUntilQuiet(const KelvornCore& effect, double sampleRate);
TailDetector fixedTail(double seconds, double sampleRate);
// The quiet the tail waits for, in frames.
std::int64_t quietWindow(const KelvornCore& effect, double sampleRate);
