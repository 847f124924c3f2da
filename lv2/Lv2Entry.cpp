// SPDX-License-Identifier: ISC
// The LV2 binary's one export, lv2_descriptor, and the C entries of the
// descriptor, which turn the host's calls into calls of an Lv2Plugin. The
// plug-in requires no host feature and reads no extension data.
#include <lv2/core/lv2.h>

#include <new>

#include "Lv2Identity.h"
#include "Lv2Plugin.h"

namespace {

// Host's main thread. The rate only converts the delay readouts to ms: the
// delays are fixed in samples.
LV2_Handle instantiate(const LV2_Descriptor* /*descriptor*/, double sampleRate, const char* /*bundlePath*/,
                       const LV2_Feature* const* /*features*/) {
    try {
        return new Lv2Plugin(sampleRate);
    } catch (const std::bad_alloc&) {
        return nullptr;  // the host is told the instance could not be made
    }
}

void connectPort(LV2_Handle instance, uint32_t port, void* data) {
    static_cast<Lv2Plugin*>(instance)->connect(port, data);
}

void activate(LV2_Handle instance) { static_cast<Lv2Plugin*>(instance)->activate(); }

void run(LV2_Handle instance, uint32_t frames) { static_cast<Lv2Plugin*>(instance)->run(frames); }

void cleanup(LV2_Handle instance) { delete static_cast<Lv2Plugin*>(instance); }

const void* extensionData(const char* /*uri*/) { return nullptr; }

const LV2_Descriptor kDescriptor = {
    // deactivate: nothing to do; activate starts afresh
    kelvorn::kLv2Uri, instantiate, connectPort, activate, run, nullptr, cleanup, extensionData,
};

}  // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    return index == 0 ? &kDescriptor : nullptr;
}
