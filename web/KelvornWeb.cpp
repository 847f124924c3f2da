// SPDX-License-Identifier: ISC
#include "KelvornWeb.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "DemoSound.h"
#include "DisplayUnits.h"
#include "KelvornCore.h"
#include "ParameterMapping.h"
#include "ProgramTable.h"

#if defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>
// Emscripten's keep-alive keeps these exported functions from being dropped. Native builds leave
// the marker empty.
#define KELVORN_WEB_EXPORT EMSCRIPTEN_KEEPALIVE
#else
#define KELVORN_WEB_EXPORT
#endif

namespace {

// A render quantum of Web Audio is 128 frames; larger blocks serve other
// callers (the node benchmark, the native reference).
constexpr std::int32_t kMaxBlock = 4096;

// A text and its terminator: program names are the longest.
using Text = std::array<char, kelvorn::kProgramNameLength + 1>;

// Truncates to one less than the buffer size and always writes the terminator.
void copyInto(Text& text, std::string_view from) {
    const std::size_t n = std::min(from.size(), text.size() - 1);
    std::memcpy(text.data(), from.data(), n);
    text[n] = '\0';
}

}  // namespace

// One instance holds a core, four sample blocks that the caller fills and reads through
// kelvorn_block, and one text buffer shared by every call that returns text.
struct KelvornWeb {
    KelvornCore core;
    // The four blocks go to the core's process in order 0..3.
    float blocks[4][kMaxBlock] = {};
    Text text{};
};

extern "C" {

// Callers size their blocks by this. kelvorn_process and kelvorn_demo_fill clamp their frame
// counts to it.
KELVORN_WEB_EXPORT std::int32_t kelvorn_max_block(void) { return kMaxBlock; }

// The caller owns the instance and releases it with kelvorn_destroy. Deleting a null instance does
// nothing.
KELVORN_WEB_EXPORT KelvornWeb* kelvorn_create(void) { return new KelvornWeb; }

KELVORN_WEB_EXPORT void kelvorn_destroy(KelvornWeb* instance) { delete instance; }

// Gives null for a null instance or for `which` outside 0..3.
KELVORN_WEB_EXPORT float* kelvorn_block(KelvornWeb* instance, std::int32_t which) {
    if (instance == nullptr || which < 0 || which > 3) return nullptr;
    return instance->blocks[which];
}

KELVORN_WEB_EXPORT void kelvorn_process(KelvornWeb* instance, std::int32_t frames) {
    if (instance == nullptr) return;
    // A negative count processes nothing, and a count above kMaxBlock processes only the first
    // kMaxBlock frames.
    frames = std::clamp(frames, std::int32_t{0}, kMaxBlock);
    auto& b = instance->blocks;
    instance->core.process(b[0], b[1], b[2], b[3], frames);
}

KELVORN_WEB_EXPORT void kelvorn_set_sample_rate(KelvornWeb* instance, float rate) {
    // Only the core's rate changes here. The value-text and display functions take their own rate
    // argument.
    if (instance != nullptr) instance->core.setSampleRate(rate);
}

KELVORN_WEB_EXPORT void kelvorn_reset(KelvornWeb* instance) {
    if (instance != nullptr) instance->core.reset();
}

KELVORN_WEB_EXPORT std::int32_t kelvorn_parameter_count(void) { return kelvorn::kNumParams; }

// Out-of-range indices give an empty string. The other strings come from the static parameter
// table.
KELVORN_WEB_EXPORT const char* kelvorn_parameter_name(std::int32_t index) {
    return kelvorn::isParameterIndex(index) ? kelvorn::kParameters[index].name : "";
}

KELVORN_WEB_EXPORT const char* kelvorn_parameter_label(std::int32_t index) {
    return kelvorn::isParameterIndex(index) ? kelvorn::kParameters[index].label : "";
}

KELVORN_WEB_EXPORT const char* kelvorn_parameter_title(std::int32_t index) {
    return kelvorn::isParameterIndex(index) ? kelvorn::kParameters[index].title : "";
}

KELVORN_WEB_EXPORT std::int32_t kelvorn_parameter_display(std::int32_t index) {
    // Gives the display kind's numeric value, or -1 for an out-of-range index.
    return kelvorn::isParameterIndex(index) ? static_cast<std::int32_t>(kelvorn::kParameters[index].display) : -1;
}

// Converts the current normalized value into the unit the parameter shows. Delay goes from its
// sample offset within kCapacity to milliseconds at `sampleRate`. Gain decibels and other kinds
// fall to displayValue. A null instance or bad index gives 0.
KELVORN_WEB_EXPORT float kelvorn_display_value(KelvornWeb* instance, std::int32_t index, float sampleRate) {
    if (instance == nullptr || !kelvorn::isParameterIndex(index)) return 0.0f;
    const float value = instance->core.getParameter(index);
    switch (kelvorn::kParameters[index].display) {
        case kelvorn::ParameterDisplay::DryDecibels: return kelvorn::dryGain(value);
        case kelvorn::ParameterDisplay::AngleDegrees: return kelvorn::angleDegrees(value);
        case kelvorn::ParameterDisplay::DelayMilliseconds:
            return kelvorn::samplesToMs(kelvorn::delayOffset(kelvorn::kCapacity, value), sampleRate);
        default: return kelvorn::displayValue(index, value);
    }
}

KELVORN_WEB_EXPORT std::int32_t kelvorn_parameter_is_switch(std::int32_t index) {
    // Gives 1 or 0 from the bool.
    return kelvorn::isParameterIndex(index) &&
           kelvorn::kParameters[index].display == kelvorn::ParameterDisplay::Switch;
}

KELVORN_WEB_EXPORT void kelvorn_set_parameter(KelvornWeb* instance, std::int32_t index, float value) {
    // The index reaches the core as given. Only the instance is checked.
    if (instance != nullptr) instance->core.setParameter(index, value);
}

KELVORN_WEB_EXPORT float kelvorn_get_parameter(KelvornWeb* instance, std::int32_t index) {
    return instance != nullptr ? instance->core.getParameter(index) : 0.0f;
}

// The pointer refers to the instance's text buffer, so the next text call on the same instance
// overwrites it.
KELVORN_WEB_EXPORT const char* kelvorn_value_text(KelvornWeb* instance, std::int32_t index, float sampleRate) {
    if (instance == nullptr) return "";
    copyInto(instance->text, instance->core.valueText(index, sampleRate).view());
    return instance->text.data();
}

KELVORN_WEB_EXPORT std::int32_t kelvorn_program_count(void) { return kelvorn::kNumNamedPrograms; }

// Shares the same buffer as kelvorn_value_text. A Text holds the longest program name.
KELVORN_WEB_EXPORT const char* kelvorn_program_name(KelvornWeb* instance, std::int32_t program) {
    if (instance == nullptr) return "";
    copyInto(instance->text, instance->core.programName(program));
    return instance->text.data();
}

KELVORN_WEB_EXPORT void kelvorn_set_program(KelvornWeb* instance, std::int32_t program) {
    if (instance != nullptr) instance->core.setProgram(program);
}

KELVORN_WEB_EXPORT std::int32_t kelvorn_get_program(KelvornWeb* instance) {
    return instance != nullptr ? instance->core.getProgram() : 0;
}

// The demo functions need no instance: the sound is the same for every caller.
KELVORN_WEB_EXPORT std::int32_t kelvorn_demo_frames(void) { return static_cast<std::int32_t>(kelvorn::kDemoFrames); }

KELVORN_WEB_EXPORT std::int32_t kelvorn_demo_rate(void) { return kelvorn::kDemoRate; }

KELVORN_WEB_EXPORT float kelvorn_demo_sample(std::int32_t frame) { return kelvorn::demoSample(frame); }

// Fills only block 0, with demo frames first..first+frames-1, and writes 0 for frames outside the
// demo. With first = kDemoFrames - 2 and frames = 4, two samples are followed by two zeros.
KELVORN_WEB_EXPORT void kelvorn_demo_fill(KelvornWeb* instance, std::int32_t first, std::int32_t frames) {
    if (instance == nullptr) return;
    frames = std::clamp(frames, std::int32_t{0}, kMaxBlock);
    for (std::int32_t i = 0; i < frames; ++i) {
        // The sum is formed in 64 bits, so a large `first` cannot overflow before the range check.
        const std::int64_t frame = std::int64_t{first} + i;
        instance->blocks[0][i] = frame >= 0 && frame < kelvorn::kDemoFrames ? kelvorn::demoSample(frame) : 0.0f;
    }
}

}
