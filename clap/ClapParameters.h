// SPDX-License-Identifier: ISC
// What the CLAP plug-in shows of its controls: the effect's nine parameters
// (normalized 0..1, exactly the values the VST 2.4 module takes, so the two
// sound the same), then the bypass switch and the program choice. Names,
// groups and texts come from the parameter and program tables.
//
// The value texts carry the unit, since CLAP has no unit field ("-6.02 dB",
// "689.0625 ms"); reading a text back accepts the units the command takes
// ("-6 dB", "0.5x", "250 ms", "+3 st"), a bare number counting in the shown
// unit, a program's name, "On" and "Off".
//
// Pure functions of the table and of the value given; any thread, though
// hosts call them on the main thread.
#pragma once

#include <clap/ext/params.h>

#include <cstdint>
#include <optional>

namespace clap_params {

// Nine effect parameters, the bypass and the program choice.
inline constexpr std::uint32_t kCount = 11;

// The description of the parameter at position `index` (0..kCount-1).
bool describe(std::uint32_t index, clap_param_info_t& info);
// Whether `id` names one of the parameters.
bool isKnownId(std::uint32_t id);
// The text of `value` for parameter `id` at the host's `sampleRate`, into
// `size` bytes at `out` (always terminated when size > 0).
bool writeText(std::uint32_t id, double value, float sampleRate, char* out, std::uint32_t size);
// The value a text means, or nothing when it means none.
std::optional<double> readText(std::uint32_t id, const char* text, float sampleRate);

}  // namespace clap_params
