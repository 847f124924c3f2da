// SPDX-License-Identifier: ISC
#include "AudioEffect.h"

#include <cstring>

#include "ValueFormatting.h"

// The header's threading rule relies on these atomics being lock-free, so a build where they would
// need a lock fails here instead of taking locks on the audio thread.
static_assert(std::atomic<float>::is_always_lock_free);
static_assert(std::atomic<VstInt32>::is_always_lock_free);

namespace {

// The constructor stores this in the record's object field, so every entry below can go from the
// host's record back to its object.
AudioEffect* owner(AEffect* e) { return static_cast<AudioEffect*>(e->object); }

// The six entries stored in the record. Each finds the object through the
// record's object field and makes one virtual call.
extern "C" {

VstIntPtr dispatchEffectClass(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                              void* ptr, float opt) {
    AudioEffect* effect = owner(e);
    // On effClose the object first runs close() through the normal dispatcher and is then deleted.
    // The record is a member of the object, so e must not be touched after the delete, and the
    // answer 1 is returned without reading it.
    if (opcode == effClose) {
        effect->dispatcher(opcode, index, value, ptr, opt);
        delete effect;  // the record lives inside the object: it is gone now
        return 1;
    }
    return effect->dispatcher(opcode, index, value, ptr, opt);
}

void processClass(AEffect* e, float** inputs, float** outputs, VstInt32 sampleFrames) {
    owner(e)->process(inputs, outputs, sampleFrames);
}

void setParameterClass(AEffect* e, VstInt32 index, float value) {
    owner(e)->setParameter(index, value);
}

float getParameterClass(AEffect* e, VstInt32 index) { return owner(e)->getParameter(index); }

void processClassReplacing(AEffect* e, float** inputs, float** outputs, VstInt32 sampleFrames) {
    owner(e)->processReplacing(inputs, outputs, sampleFrames);
}

void processClassDoubleReplacing(AEffect* e, double** inputs, double** outputs,
                                 VstInt32 sampleFrames) {
    owner(e)->processDoubleReplacing(inputs, outputs, sampleFrames);
}

}  // extern "C"

// What a new instance assumes until the host says otherwise.
constexpr float kInitialSampleRate = 44100.0f;
constexpr VstInt32 kInitialBlockSize = 1024;

// Both values are packed four-character codes. The first is the record's identifier until a
// derived effect calls setUniqueID; the second is the fixed answer to effIdentify.
constexpr VstInt32 kDefaultUniqueId = fourCharCode('N', 'o', 'E', 'f');
constexpr VstInt32 kIdentifyAnswer = fourCharCode('N', 'v', 'E', 'f');

}  // namespace

AudioEffect::AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
    : audioMaster(audioMaster),
      editor(nullptr),
      sampleRate(kInitialSampleRate),
      blockSize(kInitialBlockSize),
      numPrograms(numPrograms),
      numParams(numParams),
      curProgram(0) {
    // Zeroing first leaves every field not set below at 0: the flags other than replacing, the
    // initial delay, the qualities and the reserved fields. The defaults of one input and two
    // outputs can be changed afterwards through setNumInputs and setNumOutputs.
    std::memset(&cEffect, 0, sizeof(cEffect));
    cEffect.magic = kEffectMagic;
    cEffect.dispatcher = dispatchEffectClass;
    cEffect.process = processClass;
    cEffect.setParameter = setParameterClass;
    cEffect.getParameter = getParameterClass;
    cEffect.numPrograms = numPrograms;
    cEffect.numParams = numParams;
    cEffect.numInputs = 1;
    cEffect.numOutputs = 2;
    cEffect.ioRatio = 1.0f;
    cEffect.object = this;
    cEffect.uniqueID = kDefaultUniqueId;
    cEffect.version = 1;
    cEffect.processReplacing = processClassReplacing;
    cEffect.processDoubleReplacing = processClassDoubleReplacing;
    cEffect.flags = effFlagsCanReplacing;  // replacing processing is mandatory
}

AudioEffect::~AudioEffect() { delete editor; }

#ifdef KELVORN_FUZZ_RESTORE
// Only the three atomics are reset; the record's fields and the editor are left as they are.
void AudioEffect::restoreInitialState() {
    sampleRate.store(kInitialSampleRate, std::memory_order_relaxed);
    blockSize.store(kInitialBlockSize, std::memory_order_relaxed);
    curProgram.store(0, std::memory_order_relaxed);
}
#endif

VstIntPtr AudioEffect::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                  float opt) {
    // A text request without a buffer is answered 0 and reaches no
    // operation: a host bug must not become a write through null.
    switch (opcode) {
        case effOpen:
            open();
            return 0;
        case effClose:
            close();
            return 0;
        case effSetProgram:
            // A program index outside 0 to numPrograms - 1 is ignored without any answer. With
            // four programs, 4 and -1 both leave the current program unchanged.
            if (value >= 0 && value < numPrograms) setProgram(static_cast<VstInt32>(value));
            return 0;
        case effGetProgram:
            return getProgram();
        case effSetProgramName:
            if (ptr) setProgramName(static_cast<char*>(ptr));
            return 0;
        case effGetProgramName:
            if (ptr) getProgramName(static_cast<char*>(ptr));
            return 0;
        case effGetParamLabel:
            if (ptr) getParameterLabel(index, static_cast<char*>(ptr));
            return 0;
        case effGetParamDisplay:
            if (ptr) getParameterDisplay(index, static_cast<char*>(ptr));
            return 0;
        case effGetParamName:
            if (ptr) getParameterName(index, static_cast<char*>(ptr));
            return 0;
        case effSetSampleRate:
            setSampleRate(opt);
            return 0;
        case effSetBlockSize:
            setBlockSize(static_cast<VstInt32>(value));
            return 0;
        case effMainsChanged:
            // Only a value of exactly 0 means switched off; any other value, not just 1, resumes.
            if (value == 0)
                suspend();
            else
                resume();
            return 0;
        case effEditGetRect:
        case effEditOpen:
        case effEditClose:
        case effEditIdle:
            // Editor opcodes go to dispatchEditor, which answers 0 when no editor is attached.
            return dispatchEditor(opcode, ptr);
        case effIdentify:
            return kIdentifyAnswer;
        case effGetChunk:
            // A nonzero index marks a request for a single program rather than the whole bank; the
            // returned size is passed on unchanged.
            return getChunk(static_cast<void**>(ptr), index != 0);
        case effSetChunk:
            // The chunk's byte size travels in value and is cut to 32 bits before it is passed on.
            return setChunk(ptr, static_cast<VstInt32>(value), index != 0);
        default:  // effGetVu, the drawing and mouse opcodes, and everything unknown
            return 0;
    }
}

VstIntPtr AudioEffect::dispatchEditor(VstInt32 opcode, void* ptr) {
    // With no editor every editor opcode answers 0, so a host treats the effect as having no
    // window.
    if (!editor) return 0;
    switch (opcode) {
        case effEditGetRect:
            // getRect and open report success as 1 and failure as 0; close and idle always answer
            // 0.
            return editor->getRect(static_cast<ERect**>(ptr)) ? 1 : 0;
        case effEditOpen:
            return editor->open(ptr) ? 1 : 0;
        case effEditClose:
            editor->close();
            return 0;
        case effEditIdle:
            editor->idle();
            return 0;
        default:
            return 0;
    }
}

void AudioEffect::setParameterAutomated(VstInt32 index, float value) {
    setParameter(index, value);
    // Because the parameter is set before the host is told, a host that reads the value back
    // inside its automate callback already sees the new one. Without a callback the change is only
    // stored.
    if (audioMaster) audioMaster(&cEffect, audioMasterAutomate, index, 0, nullptr, value);
}

VstInt32 AudioEffect::getMasterVersion() {
    if (!audioMaster) return 1;
    const auto version = static_cast<VstInt32>(audioMaster(&cEffect, audioMasterVersion, 0, 0, nullptr, 0.0f));
    // Both a missing callback and a host answer of 0 count as version 1.
    return version == 0 ? 1 : version;
}

VstInt32 AudioEffect::getCurrentUniqueId() {
    if (!audioMaster) return 0;
    return static_cast<VstInt32>(audioMaster(&cEffect, audioMasterCurrentId, 0, 0, nullptr, 0.0f));
}

void AudioEffect::masterIdle() {
    if (audioMaster) audioMaster(&cEffect, audioMasterIdle, 0, 0, nullptr, 0.0f);
}

bool AudioEffect::isInputConnected(VstInt32 input) {
    if (!audioMaster) return true;
    // The host reports a connected pin with 0, so the answer is inverted here; without a callback
    // every pin counts as connected. The value argument picks the side, 0 for inputs and 1 for
    // outputs.
    return audioMaster(&cEffect, audioMasterPinConnected, input, 0, nullptr, 0.0f) == 0;
}

bool AudioEffect::isOutputConnected(VstInt32 output) {
    if (!audioMaster) return true;
    return audioMaster(&cEffect, audioMasterPinConnected, output, 1, nullptr, 0.0f) == 0;
}

void AudioEffect::dB2string(float value, char* text, VstInt32 maxLen) {
    // The number part is formatted through float2string, so a derived effect that overrides
    // float2string changes the decibel text as well.
    formatDecibels(value, text, maxLen, [this](float db, char* t, VstInt32 n) { float2string(db, t, n); });
}

void AudioEffect::Hz2string(float samples, char* text, VstInt32 maxLen) {
    // The conversion uses the sample rate stored at the time of the call, so the same sample count
    // reads differently after a sample-rate change.
    float2string(hertzOf(samples, getSampleRate()), text, maxLen);
}

void AudioEffect::ms2string(float samples, char* text, VstInt32 maxLen) {
    float2string(millisecondsOf(samples, getSampleRate()), text, maxLen);
}

void AudioEffect::float2string(float value, char* text, VstInt32 maxLen) { formatFloat(value, text, maxLen); }

void AudioEffect::int2string(VstInt32 value, char* text, VstInt32 maxLen) { formatInteger(value, text, maxLen); }
