// SPDX-License-Identifier: ISC
// Sound that has died away stays away, whatever the musician turns, on the
// core itself and through the VST module as a host drives it.
#include <gtest/gtest.h>

#include <memory>

#include "KelvornCore.h"
#include "KelvornHarness.h"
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

class VstDriver : public silence::Driver {
public:
    explicit VstDriver(const PluginModule& module) : instance(module) { instance.dispatch(effMainsChanged, 0, 1); }
    void setParameter(std::int32_t index, float value) override { instance.setParameter(index, value); }
    float getParameter(std::int32_t index) override { return instance.getParameter(index); }
    void setProgram(std::int32_t program) override { instance.dispatch(effSetProgram, 0, program); }
    void restart() override {
        instance.dispatch(effMainsChanged, 0, 0);
        instance.dispatch(effMainsChanged, 0, 1);
    }
    void process(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                 std::int32_t frames) override {
        float* in[2] = {const_cast<float*>(inLeft), const_cast<float*>(inRight)};
        float* out[2] = {outLeft, outRight};
        instance.processReplacing(in, out, frames);
    }

private:
    PluginInstance instance;
};

std::unique_ptr<silence::Driver> makeCore() { return std::make_unique<CoreDriver>(); }

TEST(SilenceAfterChanges, CoreScenariosOfAMusician) { silence::expectNoScenarioBringsSoundBack(makeCore); }

TEST(SilenceAfterChanges, CoreRandomSessions) {
#ifdef KELVORN_SHORT_STREAMS
    silence::expectNoRandomSessionBringsSoundBack(makeCore, 2, silence::seconds(2.0));
#else
    silence::expectNoRandomSessionBringsSoundBack(makeCore, 16, silence::seconds(6.0));
#endif
}

class SilenceThroughTheModule : public KelvornHarness {
protected:
    std::function<std::unique_ptr<silence::Driver>()> make() {
        return [this] { return std::make_unique<VstDriver>(module); };
    }
};

TEST_F(SilenceThroughTheModule, ScenariosOfAMusician) { silence::expectNoScenarioBringsSoundBack(make()); }

TEST_F(SilenceThroughTheModule, RandomSessions) {
#ifdef KELVORN_SHORT_STREAMS
    silence::expectNoRandomSessionBringsSoundBack(make(), 2, silence::seconds(2.0));
#else
    silence::expectNoRandomSessionBringsSoundBack(make(), 6, silence::seconds(6.0));
#endif
}

}  // namespace
