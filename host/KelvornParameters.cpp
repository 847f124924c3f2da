// SPDX-License-Identifier: ISC
#include "KelvornParameters.h"

#include "HostError.h"
#include "KelvornConstants.h"
#include "ParameterMapping.h"
#include "ParameterTable.h"
#include "ValueReading.h"

using namespace kelvorn;

std::string kelvornUnits(int index) { return unitsOf(index); }

std::int32_t kelvornDelaySamples(int index, float value) {
    return isParameterIndex(index) && kParameters[index].display == ParameterDisplay::DelayMilliseconds
               ? delayOffset(kCapacity, value)
               : -1;
}

float kelvornNormalizedValue(int index, const std::string& /*name*/, double value, const std::string& unit,
                             const std::string& text, double sampleRate) {
    const ValueReading reading = readValue(index, value, unit, sampleRate);
    if (!reading.ok) throw UsageError("--set " + text + ": " + reading.refusal);
    return reading.value;
}
