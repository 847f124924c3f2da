// SPDX-License-Identifier: ISC
// The core driven as a host drives a plug-in, through silence::Driver, for
// the properties that every path the effect ships on must keep.
#pragma once

#include <memory>

#include "KelvornCore.h"
#include "SilenceProperty.h"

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

    static std::unique_ptr<silence::Driver> make() { return std::make_unique<CoreDriver>(); }

private:
    std::unique_ptr<KelvornCore> core = std::make_unique<KelvornCore>();
};
