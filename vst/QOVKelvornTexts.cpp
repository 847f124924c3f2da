// SPDX-License-Identifier: ISC
// What VST hosts show for the effect without an editor: parameter names,
// unit labels, value texts, program names and the plug-in's identity, in the
// byte rules of the VST texts. Host's main thread.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "KelvornConstants.h"
#include "ProductIdentity.h"
#include "QOVKelvorn.h"

using namespace kelvorn;

namespace {

constexpr VstInt32 kTextLength = kelvorn::kParameterTextLength;

// Bounded copy that zero-fills the rest of the bound.
void copyBounded(char* text, std::string_view source, std::size_t bound) {
    const std::size_t n = std::min(source.size(), bound);
    std::memcpy(text, source.data(), n);
    std::memset(text + n, 0, bound + 1 - n);
}

}  // namespace

void QOVKelvorn::getParameterName(VstInt32 index, char* text) {
    if (!isParameterIndex(index) || !text) return;
    copyBounded(text, kParameters[index].name, kTextLength);
}

void QOVKelvorn::getParameterLabel(VstInt32 index, char* label) {
    if (!isParameterIndex(index) || !label) return;
    copyBounded(label, kParameters[index].label, kTextLength);
}

// The numbers go through the base class's dB2string and float2string, so an
// effect class that formats numbers its own way changes these texts too.
void QOVKelvorn::getParameterDisplay(VstInt32 index, char* text) {
    if (!isParameterIndex(index) || !text) return;
    struct Writer {
        QOVKelvorn& effect;
        char* text;
        void decibels(float gain) const { effect.dB2string(gain, text, kTextLength); }
        void number(float value) const { effect.float2string(value, text, kTextLength); }
        void word(const char* word) const { copyBounded(text, word, kTextLength); }
    };
    core.showValue(index, getSampleRate(), Writer{*this, text});
}

bool QOVKelvorn::copyProgramName(VstInt32 program, char* text) const {
    if (!KelvornCore::isProgramNumber(program) || !text) return false;
    copyBounded(text, core.programName(program), kelvorn::kProgramNameLength);
    return true;
}

bool QOVKelvorn::getEffectName(char* name) {
    if (!name) return false;
    copyBounded(name, kelvorn::kEffectName, kVstMaxEffectNameLen);
    return true;
}

bool QOVKelvorn::getVendorString(char* text) {
    if (!text) return false;
    copyBounded(text, kelvorn::kVendorName, kVstMaxVendorStrLen);
    return true;
}

bool QOVKelvorn::getProductString(char* text) {
    if (!text) return false;
    copyBounded(text, kelvorn::kProductName, kVstMaxProductStrLen);
    return true;
}

VstInt32 QOVKelvorn::getVendorVersion() { return kelvorn::kVendorVersion; }
