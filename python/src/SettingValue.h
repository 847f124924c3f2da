// SPDX-License-Identifier: ISC
// A parameter setting as a Python script writes it, turned into the
// normalized value the VST module would be given:
// - a number is in the LV2 plug-in's unit of the parameter (effect/
//   DisplayUnits.h): InMix and the wall gains as factors, the delays in
//   frames (rounded), the pitches as factors, W2Enable 0 or 1, the Angle
//   0..1; outside the unit's range, or not a number, it is refused;
// - a text is read as `kelvorn render --set NAME=TEXT` reads it ("500ms",
//   "-6dB", "7st", "on"), delays at `sampleRate`; a text without a unit is
//   the number it spells.
// Both throw std::invalid_argument naming the parameter. Pure functions;
// any thread.
#pragma once

#include <string>

float settingFromNumber(int index, double value);
float settingFromText(int index, const std::string& text, double sampleRate);
// Whether a text's value depends on the sample rate (a time: "ms", "s").
bool textDependsOnRate(const std::string& text);
