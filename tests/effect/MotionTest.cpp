// SPDX-License-Identifier: ISC
// Smooth and safe in motion, in the core itself.
#include <gtest/gtest.h>

#include <memory>

#include "KelvornCore.h"
#include "MotionProperty.h"

namespace {

class CoreDriver : public silence::Driver {
public:
    void setParameter(std::int32_t index, float value) override { core->setParameter(index, value); }
    float getParameter(std::int32_t index) override { return core->getParameter(index); }
    void setProgram(std::int32_t program) override { core->setProgram(program); }
    void restart() override { core->reset(); }
    void process(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                 std::int32_t frames) override {
        core->process(inLeft, inRight, outLeft, outRight, frames);
    }
    bool setEnabled(bool on) override {
        core->setEnabled(on);
        return true;
    }

private:
    std::unique_ptr<KelvornCore> core = std::make_unique<KelvornCore>();
};

std::unique_ptr<silence::Driver> makeCore() { return std::make_unique<CoreDriver>(); }

TEST(Motion, CoreLevelRampsAreSmooth) { motion::expectSmoothLevelRamps(makeCore); }
TEST(Motion, CoreDelayRampsGlide) { motion::expectGlidingDelayRamps(makeCore); }
TEST(Motion, CorePitchCrossesTheUnityBand) { motion::expectPitchCrossesTheUnityBand(makeCore); }
TEST(Motion, CoreLoopCannotRunAway) { motion::expectTheLoopCannotRunAway(makeCore, 20.0); }
TEST(Motion, CoreBypassFades) { motion::expectTheBypassFades(makeCore); }

}  // namespace
