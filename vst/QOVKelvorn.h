// SPDX-License-Identifier: ISC
// QOVKelvorn: the effect as a VST 2.4 plug-in. The VST record talks to this
// class; it answers the host's requests in the VST way and forwards
// everything the effect is to its KelvornCore.
//
// Threads:
// - constructor and destructor: the thread on which the host creates and
//   closes the instance;
// - processReplacing: the host's audio thread;
// - setParameter, getParameter, setProgram: any host thread (automation may
//   arrive on the audio thread); they touch only relaxed atomics;
// - resume, program names, parameter texts and identity answers: the host's
//   main (non-audio) thread.
// Each instance owns all of its state; instances share nothing.
#pragma once

#include "AudioEffectX.h"
#include "KelvornCore.h"

class QOVKelvorn : public AudioEffectX {
public:
    // May throw std::bad_alloc; everything obtained so far is released then.
    explicit QOVKelvorn(audioMasterCallback audioMaster);

    void resume() override;
#ifdef KELVORN_FUZZ_RESTORE
    void restoreInitialState() override;
#endif
    void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) override;

    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;

    void setProgram(VstInt32 program) override;
    void setProgramName(char* name) override;
    void getProgramName(char* name) override;
    bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) override;

    void getParameterLabel(VstInt32 index, char* label) override;
    void getParameterDisplay(VstInt32 index, char* text) override;
    void getParameterName(VstInt32 index, char* text) override;

    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    VstInt32 getVendorVersion() override;

private:
    // Program `program`'s name into the host's buffer of 25 bytes: at most 24
    // characters, the rest zero up to the terminator at index 24. False, and
    // text untouched, for numbers outside 0..15.
    bool copyProgramName(VstInt32 program, char* text) const;

    KelvornCore core;
};
