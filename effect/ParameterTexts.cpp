// What VST hosts show for the effect without an editor: parameter names,
// unit labels, value texts, and the plug-in's identity. Host's main thread.
#include <cstring>

#include "KelvornConstants.h"
#include "QOVKelvorn.h"

namespace {

constexpr VstInt32 kTextLength = kelvorn::kParameterTextLength;

// Bounded copy that zero-fills the rest of the bound.
void copyBounded(char* text, const char* source, std::size_t bound) {
    std::strncpy(text, source, bound);
    text[bound] = 0;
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
    const KelvornCore::DisplayValue shown = core.displayValue(index, getSampleRate());
    switch (shown.kind) {
        case KelvornCore::DisplayValue::Kind::Decibels:
            dB2string(shown.number, text, kTextLength);
            break;
        case KelvornCore::DisplayValue::Kind::Number:
            float2string(shown.number, text, kTextLength);
            break;
        case KelvornCore::DisplayValue::Kind::Word:
            copyBounded(text, shown.word, kTextLength);
            break;
    }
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
