// SPDX-License-Identifier: ISC
// Sound that has died away stays away, whatever the musician turns, in the
// core itself.
#include <gtest/gtest.h>

#include <memory>

#include "KelvornCore.h"
#include "SilenceProperty.h"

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

private:
    std::unique_ptr<KelvornCore> core = std::make_unique<KelvornCore>();
};

std::unique_ptr<silence::Driver> makeCore() { return std::make_unique<CoreDriver>(); }

TEST(SilenceAfterChanges, CoreScenariosOfAMusician) { silence::expectNoScenarioBringsSoundBack(makeCore); }

TEST(SilenceAfterChanges, CoreRandomSessions) {
    silence::expectNoRandomSessionBringsSoundBack(makeCore, 16);
}

}  // namespace
