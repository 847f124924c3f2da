// SPDX-License-Identifier: ISC
#include "KelvornParameters.h"

#include "HostError.h"
#include "HostedPlugin.h"
#include "KelvornCore.h"
#include "KelvornConstants.h"
#include "ParameterMapping.h"
#include "ParameterTable.h"
#include "ValueReading.h"

using namespace kelvorn;

std::string kelvornUnits(int index) { return unitsOf(index); }

// Only parameters whose table entry displays milliseconds are delays. Any other index, including
// one that isParameterIndex rejects, gives -1 without reading the table.
std::int32_t kelvornDelaySamples(int index, float value) {
    return isParameterIndex(index) && kParameters[index].display == ParameterDisplay::DelayMilliseconds
               ? delayOffset(kCapacity, value)
               : -1;
}

// `name` is not used; `text` is used only for the error message.
float kelvornNormalizedValue(int index, const std::string& /*name*/, double value, const std::string& unit,
                             const std::string& text, double sampleRate) {
    const ValueReading reading = readValue(index, value, unit, sampleRate);
    // readValue reports a refusal as text rather than throwing. It becomes a UsageError that
    // starts with the user's --set argument, e.g. "--set W1Gain=-6dB: " followed by the refusal.
    if (!reading.ok) throw UsageError("--set " + text + ": " + reading.refusal);
    return reading.value;
}

bool isKnownKelvorn(HostedPlugin& plugin) {
    // The unique ID alone is not enough: the count of parameters must also match this build's
    // table before any parameter is read.
    if (!isKelvorn(plugin.record()) || plugin.numParams() != kNumParams) return false;
    for (std::int32_t i = 0; i < kNumParams; ++i) {
        if (plugin.paramName(i) != kParameters[i].name || plugin.paramLabel(i) != kParameters[i].label) return false;
        // The delays' texts depend on the rate the module was told: the
        // other parameters' texts show the mappings.
        if (kParameters[i].display == ParameterDisplay::DelayMilliseconds) continue;
        // The current value is saved so the probes can be undone. It is put back before a mismatch
        // returns false, so a failed check leaves the plug-in as it was.
        const float kept = plugin.getParameter(i);
        bool same = true;
        for (float probe : {0.0f, 0.3f, 0.62f, 1.0f}) {
            plugin.setParameter(i, probe);
            // Once a text differs, `same &&` short-circuits: the remaining probes still set values
            // but no longer fetch or compare texts. The 44100 Hz rate is fixed because delays,
            // whose texts depend on the rate, were skipped above.
            same = same && plugin.paramDisplay(i) == KelvornCore::valueTextOf(i, probe, 44100.0f).view();
        }
        plugin.setParameter(i, kept);
        if (!same) return false;
    }
    return true;
}
