// SPDX-License-Identifier: ISC
// The named programs 0 to 4, written once: the effect's programs, the LV2
// presets and the tests read this table. Programs 5 to 15 are "Extra 1" to
// "Extra 11" with the defaults of program 0. Compile-time data; any thread.
#pragma once

#include <cstdint>
#include <iterator>
#include <string>

#include "KelvornConstants.h"
#include "ParameterTable.h"

namespace kelvorn {

struct NamedProgram {
    const char* name;
    float values[kNumParams];  // in parameter order
};

// The values of program 0, which are the parameters' defaults.
constexpr NamedProgram defaultProgram() {
    NamedProgram program{"Default", {}};
    for (std::int32_t i = 0; i < kNumParams; ++i) program.values[i] = kParameters[i].defaultValue;
    return program;
}

inline constexpr NamedProgram kNamedPrograms[] = {
    defaultProgram(),
    // InMix, Angle, W1Delay, W1Gain, W1Pitch, W2Enable, W2Delay, W2Gain, W2Pitch
    {"3D Reverb", {1.0f, 0.022736f, 0.060609f, 0.151524f, kUnityPitchValue, 1.0f, 0.060609f, 0.151524f,
                   kUnityPitchValue}},
    {"Walking Up", {1.0f, 0.151524f, 0.5f, 0.25f, kUnityPitchValue, 1.0f, 0.5f, 0.5f, 0.6f}},
    {"Echo", {1.0f, 0.34849f, 0.560594f, 0.280312f, kUnityPitchValue, 1.0f, 0.560594f, 0.280312f,
              kUnityPitchValue}},
    {"Talking to Myself", {1.0f, 0.87878f, 0.560594f, 0.280312f, kUnityPitchValue, 1.0f, 0.08f, 0.5f,
                           kUnityPitchValue}},
};
inline constexpr std::int32_t kNumNamedPrograms = static_cast<std::int32_t>(std::size(kNamedPrograms));

// The prefix of the unnamed programs' names ("Extra 1" is program 5).
inline constexpr char kExtraProgramPrefix[] = "Extra";

// The name program `program` (0..kNumPrograms-1) starts with: a named
// program's name, or "Extra N". Empty for other numbers.
inline std::string initialProgramName(std::int32_t program) {
    if (program < 0 || program >= kNumPrograms) return {};
    if (program < kNumNamedPrograms) return kNamedPrograms[program].name;
    return std::string(kExtraProgramPrefix) + " " + std::to_string(program - kNumNamedPrograms + 1);
}

}  // namespace kelvorn
