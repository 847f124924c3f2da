// SPDX-License-Identifier: ISC
#include "QOVKelvorn.h"

#include "KelvornConstants.h"
#include "ProductIdentity.h"

using namespace kelvorn;

QOVKelvorn::QOVKelvorn(audioMasterCallback audioMaster)
    : AudioEffectX(audioMaster, kelvorn::kNumPrograms, kNumParams) {
    canProcessReplacing();
    setNumInputs(2);
    setNumOutputs(2);
    setUniqueID(kelvorn::kUniqueId);
    // The core has loaded program 0 and is reset already.
    AudioEffectX::resume();
}

#ifdef KELVORN_FUZZ_RESTORE
void QOVKelvorn::restoreInitialState() {
    AudioEffectX::restoreInitialState();
    core.restoreInitialState();
    AudioEffectX::resume();  // as the constructor ends
}
#endif

// ---- Parameters and programs ----

void QOVKelvorn::setParameter(VstInt32 index, float value) { core.setParameter(index, value); }

float QOVKelvorn::getParameter(VstInt32 index) { return core.getParameter(index); }

void QOVKelvorn::setProgram(VstInt32 program) {
    // The dispatcher only forwards valid numbers; a direct call with any
    // other number must not reach outside the programs either.
    if (program < 0 || program >= kelvorn::kNumPrograms) return;
    curProgram.store(program, std::memory_order_relaxed);
    core.setProgram(program);
}

void QOVKelvorn::setProgramName(char* name) {
    if (name) core.setProgramName(name);
}

void QOVKelvorn::getProgramName(char* name) { copyProgramName(core.getProgram(), name); }

bool QOVKelvorn::getProgramNameIndexed(VstInt32 /*category*/, VstInt32 index, char* text) {
    return copyProgramName(index, text);
}

// ---- Processing ----

void QOVKelvorn::resume() {
    core.reset();
    AudioEffectX::resume();
}

void QOVKelvorn::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) {
    if (sampleFrames <= 0) return;
    // A host that hands over no buffer gets the answer to a call of 0 frames.
    if (!inputs || !outputs || !inputs[0] || !inputs[1] || !outputs[0] || !outputs[1]) return;
    // the times over which moving controls glide follow the host's rate
    core.setSampleRate(getSampleRate());
    core.process(inputs[0], inputs[1], outputs[0], outputs[1], sampleFrames);
}
