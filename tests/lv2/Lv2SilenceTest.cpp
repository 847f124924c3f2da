// SPDX-License-Identifier: ISC
// The LV2 plug-in as a host drives it (control ports read at every run,
// deactivate and activate around a pause): sound that has died away stays
// away whatever the musician turns.
#include <gtest/gtest.h>
#include <lv2/core/lv2.h>

#include <array>
#include <memory>

#include "DisplayUnits.h"
#include "Lv2Library.h"
#include "Lv2Ports.h"
#include "MotionProperty.h"
#include "SilenceProperty.h"

using namespace kelvorn;

namespace {

class Lv2Driver : public silence::Driver {
public:
    explicit Lv2Driver(const LV2_Descriptor* d) : descriptor(d) {
        const LV2_Feature* none[] = {nullptr};
        handle = d->instantiate(d, 44100.0, KELVORN_LV2_BUNDLE, none);
        setProgram(0);
        for (std::uint32_t i = 0; i < kNumParams; ++i) d->connect_port(handle, lv2port::kFirstControl + i, &controls[i]);
        d->connect_port(handle, lv2port::kEnabled, &enabled);
        d->activate(handle);
    }
    ~Lv2Driver() override {
        deactivate();
        descriptor->cleanup(handle);
    }
    // The control ports take the values in their display units.
    void setParameter(std::int32_t index, float value) override {
        controls[static_cast<std::size_t>(index)] = displayValue(index, value);
    }
    float getParameter(std::int32_t index) override {
        return normalizedValue(index, controls[static_cast<std::size_t>(index)]);
    }
    // A preset: the program's values on the control ports.
    void setProgram(std::int32_t program) override {
        const NamedProgram& p = program < kNumNamedPrograms ? kNamedPrograms[program] : kNamedPrograms[0];
        for (std::int32_t i = 0; i < kNumParams; ++i) setParameter(i, p.values[i]);
    }
    void restart() override {
        deactivate();
        descriptor->activate(handle);
    }
    // The host's bypass button, through the lv2:enabled port.
    bool setEnabled(bool on) override {
        enabled = on ? 1.0f : 0.0f;
        return true;
    }
    void process(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                 std::int32_t frames) override {
        descriptor->connect_port(handle, lv2port::kInLeft, const_cast<float*>(inLeft));
        descriptor->connect_port(handle, lv2port::kInRight, const_cast<float*>(inRight));
        descriptor->connect_port(handle, lv2port::kOutLeft, outLeft);
        descriptor->connect_port(handle, lv2port::kOutRight, outRight);
        descriptor->run(handle, static_cast<std::uint32_t>(frames));
    }

private:
    // (a plug-in may leave deactivate out; the host then skips it)
    void deactivate() {
        if (descriptor->deactivate) descriptor->deactivate(handle);
    }

    const LV2_Descriptor* descriptor;
    LV2_Handle handle = nullptr;
    std::array<float, kNumParams> controls{};
    float enabled = 1.0f;
};

class Lv2Silence : public ::testing::Test {
protected:
    std::function<std::unique_ptr<silence::Driver>()> make() {
        return [this] { return std::make_unique<Lv2Driver>(descriptor); };
    }

    Lv2Library library;
    const LV2_Descriptor* const descriptor = library.descriptor;
};

TEST_F(Lv2Silence, ScenariosOfAMusician) {
    ASSERT_NE(descriptor, nullptr);
    silence::expectNoScenarioBringsSoundBack(make());
}

TEST_F(Lv2Silence, RandomSessions) {
    ASSERT_NE(descriptor, nullptr);
    silence::expectNoRandomSessionBringsSoundBack(make(), 6);
}

// Smooth and safe in motion through the descriptor, the bypass port included.
using Lv2Motion = Lv2Silence;
TEST_F(Lv2Motion, LevelRampsAreSmooth) { motion::expectSmoothLevelRamps(make()); }
TEST_F(Lv2Motion, DelayRampsGlide) { motion::expectGlidingDelayRamps(make()); }
TEST_F(Lv2Motion, PitchCrossesTheUnityBand) { motion::expectPitchCrossesTheUnityBand(make()); }
TEST_F(Lv2Motion, LoopCannotRunAway) { motion::expectTheLoopCannotRunAway(make(), 10.0); }
TEST_F(Lv2Motion, BypassFades) { motion::expectTheBypassFades(make()); }

}  // namespace
