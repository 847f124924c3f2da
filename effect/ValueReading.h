// SPDX-License-Identifier: ISC
// Values people type, read into the normalized values the effect stores:
// a number in one of the units a parameter's value is shown in ("-6 dB",
// "0.5x", "-45 deg", "250 ms", "+3 st"). The command's --set, the Python
// module and the plug-ins' text entry all read values here, so each takes
// the same units and refuses the same values: a unit that does not fit the
// parameter, a quantity outside what its mapping produces, and one strictly
// inside a dead zone's gap (the band around unity gain, centre angle and
// unshifted pitch, which the mapping gives as exactly unity), since no value
// produces it. A dead zone's edges and unity itself are reached.
//
// Pure functions; any thread (they allocate: not for the audio thread).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvorn {

struct ValueReading {
    bool ok = false;
    float value = 0.0f;   // normalized, when ok
    std::string refusal;  // why not, naming the parameter, when not ok
};

// The normalized value of parameter `index` (0..8) whose mapped quantity is
// nearest `number` in `unit` (any case: "dB", "x", "deg", "degrees", "ms",
// "s", "samples", "st", "c"; "on"/"off" alone). Delays count at `sampleRate`.
ValueReading readValue(std::int32_t index, double number, std::string_view unit, double sampleRate);

// The units parameter `index` takes, for messages, e.g. "dB or x".
std::string unitsOf(std::int32_t index);

// The unit a bare number in parameter `index`'s display text is in: "dB",
// "deg", "ms", "x", or "" for the switch (which reads "on" and "off").
std::string_view shownUnit(std::int32_t index);

// A display text read back: a number with an optional unit after it (a bare
// number counts in the shown unit), or a word alone ("On", "Off").
ValueReading readValueText(std::int32_t index, std::string_view text, double sampleRate);

}  // namespace kelvorn
