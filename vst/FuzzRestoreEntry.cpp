// SPDX-License-Identifier: ISC
// Fuzz build only: the module's extra entry that brings an instance back to
// the state it had when the entry point made it, in its own memory, so that
// the fuzzer need not construct a new instance for every input. Called on
// the thread that created the instance, while no processing runs; the
// record stays valid.
#include "AudioEffect.h"

extern "C" __attribute__((visibility("default"))) void KelvornFuzzRestore(AEffect* effect) {
    static_cast<AudioEffect*>(effect->object)->restoreInitialState();
}
