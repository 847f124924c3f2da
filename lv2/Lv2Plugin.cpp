// SPDX-License-Identifier: ISC
#include "Lv2Plugin.h"

#include <algorithm>

#include "DisplayUnits.h"

using namespace kelvorn;

Lv2Plugin::Lv2Plugin(double sampleRate) : sampleRate(static_cast<float>(sampleRate)) {
    for (auto& block : aside) block = std::make_unique<float[]>(kAsideLength);
    core.setSampleRate(this->sampleRate);
}

void Lv2Plugin::connect(std::uint32_t port, void* data) {
    switch (port) {
        case lv2port::kInLeft:
        case lv2port::kInRight:
            inputs[port - lv2port::kInLeft] = static_cast<const float*>(data);
            break;
        case lv2port::kOutLeft:
        case lv2port::kOutRight:
            outputs[port - lv2port::kOutLeft] = static_cast<float*>(data);
            break;
        default:
            if (port >= lv2port::kFirstControl && port < lv2port::kFirstReadout)
                controls[port - lv2port::kFirstControl] = static_cast<const float*>(data);
            else if (port >= lv2port::kFirstReadout && port < lv2port::kEnabled)
                readouts[port - lv2port::kFirstReadout] = static_cast<float*>(data);
            else if (port == lv2port::kEnabled)
                enabled = static_cast<const float*>(data);
            break;
    }
}

void Lv2Plugin::activate() { core.reset(); }

// The core supports an output on its own channel's input and the right
// output on the left input; the left output on the right input needs a copy.
bool Lv2Plugin::inputNeedsCopy(int channel) const {
    for (int out = 0; out < 2; ++out) {
        const bool supported = out == channel || (channel == 0 && out == 1);
        if (inputs[channel] == outputs[out] && !supported) return true;
    }
    return false;
}

void Lv2Plugin::readControls() {
    for (std::int32_t i = 0; i < kNumParams; ++i)
        if (controls[i]) core.setParameter(i, normalizedValue(i, *controls[i]));
    // a toggle: on from 0.5 (NaN counts as on, as the effect's own switch does)
    core.setEnabled(enabled == nullptr || !(*enabled < 0.5f));
}

// The milliseconds the VST module shows for the same delay.
void Lv2Plugin::writeReadouts() {
    struct Readout {
        float* port;
        void number(float ms) const { *port = ms; }
        void decibels(float) const {}
        void word(const char*) const {}
    };
    for (std::uint32_t r = 0; r < lv2port::kNumReadouts; ++r)
        if (readouts[r]) core.showValue(lv2port::kReadouts[r].delayParameter, sampleRate, Readout{readouts[r]});
}

void Lv2Plugin::run(std::uint32_t frames) {
    readControls();
    writeReadouts();
    if (frames == 0 || !inputs[0] || !inputs[1] || !outputs[0] || !outputs[1]) return;
    process(frames);
}

void Lv2Plugin::process(std::uint32_t frames) {
    const bool copy[2] = {inputNeedsCopy(0), inputNeedsCopy(1)};
    if (!copy[0] && !copy[1]) {
        // The core takes any number of frames; LV2 counts them unsigned.
        for (std::uint32_t done = 0; done < frames;) {
            const auto n = static_cast<std::int32_t>(std::min<std::uint32_t>(frames - done, 1u << 30));
            core.process(inputs[0] + done, inputs[1] + done, outputs[0] + done, outputs[1] + done, n);
            done += static_cast<std::uint32_t>(n);
        }
        return;
    }
    // The core's output does not depend on how a stream is cut into calls,
    // so processing in passes of the aside length gives the same samples.
    for (std::uint32_t done = 0; done < frames;) {
        const auto n = static_cast<std::int32_t>(std::min<std::uint32_t>(frames - done, kAsideLength));
        const float* in[2];
        for (int c = 0; c < 2; ++c) {
            in[c] = inputs[c] + done;
            if (copy[c]) {
                std::copy_n(in[c], n, aside[c].get());
                in[c] = aside[c].get();
            }
        }
        core.process(in[0], in[1], outputs[0] + done, outputs[1] + done, n);
        done += static_cast<std::uint32_t>(n);
    }
}
