// SPDX-License-Identifier: ISC
// What kelvorn knows about Kelvorn itself, beyond what any VST 2.4 host
// reads from a plug-in's record: how its normalized parameter values map to
// the quantities its display shows (decibels, degrees, milliseconds, pitch
// factors), so that `--set W1Gain=-6dB` and `info`'s delays in samples work.
// Everything here applies only when the loaded plug-in's unique ID is
// 'QOVl'; it reads the effect's own parameter table and mappings
// (effect/ParameterTable.h, effect/ParameterMapping.h). Pure functions; any
// thread.
#pragma once

#include <cstdint>
#include <string>

#include "KelvornConstants.h"
#include "ProductIdentity.h"
#include "VstInterface.h"

inline bool isKelvorn(const AEffect& record) { return record.uniqueID == kelvorn::kUniqueId; }

class HostedPlugin;

// Whether the loaded module is Kelvorn as this command knows it: the unique
// ID 'QOVl', and the parameters of this build's table (count, names,
// labels) showing, for a few values each, this build's texts. Another build
// whose parameters or mappings differ (or a module that borrows the ID) is
// treated as any other plug-in: normalized values only, no Kelvorn tail
// rule, so the command never silently pairs its mappings with a module that
// maps differently. The probe sets each parameter to a few values and puts
// the value it found back, bit for bit; call it before processing.
bool isKnownKelvorn(HostedPlugin& plugin);

// The normalized value for Kelvorn's parameter `index` (0..8) whose mapped
// quantity is nearest `number` in `unit` ("dB", "x", "deg", "ms", "s",
// "samples", "on"/"off" with no number). Delays count at `sampleRate`.
// Throws UsageError when the unit does not fit the parameter, or the
// quantity lies outside what the mapping produces or strictly inside a dead
// zone's gap.
float kelvornNormalizedValue(int index, const std::string& name, double number, const std::string& unit,
                             const std::string& text, double sampleRate);

// The units a parameter takes, for messages, e.g. "dB or x".
std::string kelvornUnits(int index);

// The delay in samples that a value of parameter `index` gives, or -1 when
// the parameter is not a delay.
std::int32_t kelvornDelaySamples(int index, float value);
