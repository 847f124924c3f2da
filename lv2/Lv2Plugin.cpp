// SPDX-License-Identifier: ISC
#include "Lv2Plugin.h"

#include "DisplayUnits.h"

using namespace kelvorn;

// The rate is kept as a float for the delay readouts and also handed to the core.
Lv2Plugin::Lv2Plugin(double sampleRate) : sampleRate(static_cast<float>(sampleRate)) {
    core.setSampleRate(this->sampleRate);
}

void Lv2Plugin::connect(std::uint32_t port, void* data) {
    switch (port) {
        case lv2port::kInLeft:
        case lv2port::kInRight:
            // Subtracting the first port of the pair gives 0 for left and 1 for right.
            inputs[port - lv2port::kInLeft] = static_cast<const float*>(data);
            break;
        case lv2port::kOutLeft:
        case lv2port::kOutRight:
            outputs[port - lv2port::kOutLeft] = static_cast<float*>(data);
            break;
        default:
            // Port numbers outside every range fall through to here and are ignored.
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

void Lv2Plugin::readControls() {
    for (std::int32_t i = 0; i < kNumParams; ++i)
        if (controls[i]) core.setParameter(i, normalizedValue(i, *controls[i]));
    // a toggle: on from 0.5 (NaN counts as on, as the effect's own switch does)
    core.setEnabled(enabled == nullptr || !(*enabled < 0.5f));
}

// The milliseconds the VST module shows for the same delay.
void Lv2Plugin::writeReadouts() {
    // The sink that showValue reports through; only the numeric form is needed, and it writes the
    // ms straight to the port.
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
    // Controls and readouts are updated before this check, so they stay current even for zero
    // frames or an unconnected audio port.
    if (frames == 0 || !inputs[0] || !inputs[1] || !outputs[0] || !outputs[1]) return;
    buffers.process(core, inputs[0], inputs[1], outputs[0], outputs[1], frames);
}
