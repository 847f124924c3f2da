// SPDX-License-Identifier: ISC
// Lv2Plugin: one instance of the effect as an LV2 plug-in. It holds the
// host's port connections and a KelvornCore, reads each control port once
// per run, converts its value from the port's display unit into the
// normalized value (DisplayUnits.h, the conversion every front end shares),
// hands the core the values, writes the delay readouts and processes the
// block. A control port left unconnected keeps the value it had (at first
// the default); NaN and infinities go through the conversion to the core's
// own rules, as they do from a VST host. The bypass port (lv2:enabled) fades
// between the effect and the dry input; unconnected, the effect is on.
//
// LV2 hosts may connect any input and any output to the same buffer;
// HostBuffers copies an input aside where the core would overwrite it.
//
// Threads (the LV2 threading classes): construction, destruction and
// activate in the instantiation class (the host's main thread, never while
// run runs); connect and run in the audio class, connect at any time
// between runs, before or after activate. run allocates nothing, takes no
// lock and makes no system call.
#pragma once

#include <cstdint>

#include "HostBuffers.h"
#include "KelvornCore.h"
#include "Lv2Ports.h"

class Lv2Plugin {
public:
    // sampleRate: the host's rate, for the delay readouts only (the delays
    // are fixed in samples). May throw std::bad_alloc.
    explicit Lv2Plugin(double sampleRate);

    // Connects port `port` (see Lv2Ports.h) to the host's buffer; other
    // port numbers are ignored.
    void connect(std::uint32_t port, void* data);
    // Starts from the processing state of a new instance (delay lines, read
    // positions, pitch stages), as after instantiation; the control values
    // stay. Deactivation needs nothing: the next activate starts afresh.
    void activate();
    // Reads the controls and writes the readouts; then processes frames
    // frames unless an audio port is unconnected.
    void run(std::uint32_t frames);

private:
    void readControls();
    void writeReadouts();

    KelvornCore core;
    const float* inputs[2] = {nullptr, nullptr};
    float* outputs[2] = {nullptr, nullptr};
    const float* controls[kelvorn::kNumParams] = {};
    float* readouts[lv2port::kNumReadouts] = {};
    const float* enabled = nullptr;
    float sampleRate;
    HostBuffers buffers;
};
