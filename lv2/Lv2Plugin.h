// SPDX-License-Identifier: ISC
// Lv2Plugin: one instance of the effect as an LV2 plug-in. It holds the
// host's port connections and a KelvornCore, reads each control port once
// per run, hands the core the values and processes the block.
//
// LV2 hosts may connect any input and any output to the same buffer. The
// core reads each input sample before it writes the output sample of the
// same index on the input's own channel, and reads the left input before it
// writes the right output; the left output sharing the right input's buffer
// would overwrite input not yet read, so run() first copies that input
// aside. (Hosts share whole buffers: two ports whose buffers overlap at an
// offset are not supported.)
//
// Threads (the LV2 threading classes): construction and destruction in the
// instantiation class (the host's main thread); connect and run in the audio
// class; activate in the instantiation class. run allocates nothing, takes
// no lock and makes no system call.
#pragma once

#include <cstdint>
#include <memory>

#include "KelvornCore.h"
#include "Lv2Ports.h"

class Lv2Plugin {
public:
    // May throw std::bad_alloc.
    Lv2Plugin();

    // Connects port `port` (see Lv2Ports.h) to the host's buffer; other
    // port numbers are ignored.
    void connect(std::uint32_t port, void* data);
    // Empties the delay lines, as when the plug-in is switched on.
    void activate();
    // Processes frames frames. Does nothing while an audio port is unconnected;
    // an unconnected control keeps its last value.
    void run(std::uint32_t frames);

    // Frames copied aside per pass when an input must be kept from an output.
    static constexpr std::int32_t kAsideLength = 4096;

private:
    // Whether input channel `channel` must be copied before processing.
    bool inputNeedsCopy(int channel) const;

    KelvornCore core;
    const float* inputs[2] = {nullptr, nullptr};
    float* outputs[2] = {nullptr, nullptr};
    const float* controls[kelvorn::kNumParams] = {};
    std::unique_ptr<float[]> aside[2];
};
