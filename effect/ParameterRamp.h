// SPDX-License-Identifier: ISC
// ParameterRamp: a processing quantity (a gain, a placement) that follows its
// target in a straight line over a fixed number of samples instead of
// jumping, so that a host's block-wise automation, and any step such as the
// edge of a dead zone, becomes a ramp. A new target restarts the line from
// the value reached. Once there, the value is the target itself, bit for
// bit; a ramp that starts settled stays exact at constant settings.
// Audio thread (settle also wherever the owner resets); allocates nothing.
#pragma once

#include <cmath>
#include <cstdint>

#include "FloatBits.h"

namespace kelvorn {

class ParameterRamp {
public:
    // Samples a ramp takes; at least 1. A settled value stays settled.
    void setLength(std::int32_t samples) {
        const bool wasSettled = settled();
        length = samples < 1 ? 1 : samples;
        if (wasSettled || step > length) step = length;
    }
    // The value is `target` at once.
    void settle(float target) {
        goal = target;
        from = target;
        step = length;
    }
    bool settled() const { return step >= length; }
    bool settledAt(float target) const { return settled() && same(target, goal); }
    float target() const { return goal; }
    // The value for the next sample, with `target` the latest target.
    double next(float target) {
        if (!same(target, goal)) retarget(target);
        if (step >= length) return goal;
        ++step;
        if (step == length) return goal;
        return from + (static_cast<double>(goal) - from) * (static_cast<double>(step) / length);
    }

    // Bit equality: -0.0 and 0.0 differ, and a NaN equals itself.
    static bool same(float a, float b) { return bitsOf(a) == bitsOf(b); }

private:
    void retarget(float target) {
        const double now = current();
        goal = target;
        // A ramp to or from a value that is not finite would pass through
        // NaN: such a value is taken at once.
        if (!std::isfinite(now) || !std::isfinite(target)) {
            from = target;
            step = length;
            return;
        }
        from = now;
        step = 0;
    }
    double current() const {
        if (step >= length) return goal;
        return from + (static_cast<double>(goal) - from) * (static_cast<double>(step) / length);
    }

    std::int32_t length = 1;
    std::int32_t step = 1;  // samples of the current ramp done; == length: settled
    float goal = 0.0f;
    double from = 0.0;
};

}  // namespace kelvorn
