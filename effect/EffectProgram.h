// SPDX-License-Identifier: ISC
// EffectProgram: one stored program, nine normalized values and a name.
//
// Threads: the values are written by setParameter/setProgram on whichever
// thread the host uses for them (automation may arrive on the audio thread)
// and read by setProgram, so each is an atomic with relaxed loads and stores.
// The name is read and written only by the host's non-audio thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "KelvornConstants.h"
#include "ParameterTable.h"

struct EffectProgram {
    // The defaults of the parameter table, named "Default".
    EffectProgram() : name{'D', 'e', 'f', 'a', 'u', 'l', 't'} {
        for (std::int32_t i = 0; i < kelvorn::kNumParams; ++i)
            values[i].store(kelvorn::kParameters[i].defaultValue, std::memory_order_relaxed);
    }

    // Any thread: the stored value of parameter `index` (0..kNumParams-1).
    std::atomic<float>& value(std::int32_t index) { return values[index]; }

    // Main thread: the first 24 characters of text (up to a zero character),
    // the rest of the field zero.
    void setName(std::string_view text) {
        std::size_t i = 0;
        for (; i < sizeof name && i < text.size() && text[i] != 0; ++i) name[i] = text[i];
        for (; i < sizeof name; ++i) name[i] = 0;
    }

    std::atomic<float> values[kelvorn::kNumParams];
    // Up to 24 characters, the rest zero; a 24-character name has no terminator.
    char name[kelvorn::kProgramNameLength];
};
