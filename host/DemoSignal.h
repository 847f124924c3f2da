// SPDX-License-Identifier: ISC
// The built-in demo sound (DemoSound.h) as the input `render` uses when
// given no input file: stereo, the same on both channels. Any thread; one
// object is used by one thread at a time (a render job's).
#pragma once

#include "DemoSound.h"
#include "SignalSource.h"

class DemoSignal : public SignalSource {
public:
    static constexpr int kSampleRate = kelvorn::kDemoRate;
    static constexpr std::int64_t kFrames = kelvorn::kDemoFrames;

    int channels() const override { return 2; }
    int sampleRate() const override { return kSampleRate; }
    std::int64_t frames() const override { return kFrames; }
    std::size_t read(float* interleaved, std::size_t frames) override;
    std::string description() const override { return "the built-in demo signal"; }

private:
    std::int64_t position = 0;
};
