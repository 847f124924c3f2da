// SPDX-License-Identifier: ISC
// The effect's parameters as a VST3 controller lists them: IDs 0..8 (the
// effect's own, normalized exactly as the VST 2.4 module takes them), the
// bypass switch (1000) and the program selector (1001), their infos, their
// texts and the reading of a text back into a value. The facts come from the
// parameter and program tables.
// Pure functions on caller-owned memory; any thread (no allocation).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "Vst3Identity.h"
#include "travesty/edit_controller.h"

namespace kelvorn::vst3 {

// The place 0..10 of a parameter ID in the controller's list, or -1.
std::int32_t slotOf(std::uint32_t id);
std::uint32_t idAt(std::int32_t slot);

// The info of the parameter at `slot` (0..10; the caller checks it).
void describe(std::int32_t slot, v3_param_info& info);
std::int32_t stepCount(std::uint32_t id);

// The named program a normalized selector value picks (0..4), and back.
std::int32_t programOf(double normalized);
double selectorValue(std::int32_t program);

// Writes the text a value of parameter `id` shows into `out` (a VST3 string
// of 128 units): the core's text for 0..8 (the number without its unit),
// "On"/"Off" for the bypass, the program's name for the selector. False,
// and nothing written, for other IDs.
bool writeTextOf(std::uint32_t id, double normalized, float sampleRate, std::int16_t* out);
// The normalized value a text stands for: the words textOf writes, a number
// in the unit the parameter's text is written in (dB, degrees, ms, the pitch
// factor), a program's name. Nothing when the text says no such value.
std::optional<double> valueOf(std::uint32_t id, std::string_view text, float sampleRate);

// Plain values: the step number for stepped parameters, else the normalized
// value itself.
double toPlain(std::uint32_t id, double normalized);
double toNormalized(std::uint32_t id, double plain);

}  // namespace kelvorn::vst3
