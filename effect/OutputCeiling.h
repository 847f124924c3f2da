// SPDX-License-Identifier: ISC
// The level nothing the effect makes can pass. Up to the knee (8.0, +18 dBFS)
// every value goes through unchanged, so material anywhere near full scale is
// never touched; above it a smooth curve bends the value towards the
// ceiling (16.0, +24 dBFS) and never reaches beyond it. The walls' delay
// lines store through it, so two loud walls feeding each other settle at a
// bounded level instead of running away to infinity, and the output goes
// through it, so no setting and no finite input can send the host more.
// Any thread; pure.
#pragma once

#include <cfloat>
#include <cmath>

namespace kelvorn {

inline constexpr double kCeilingKnee = 8.0;
inline constexpr double kCeiling = 16.0;

// x unchanged up to the knee; above it knee + room * u / (1 + u), where u is
// the excess in units of the room: the same slope (1) where the curve
// begins, the ceiling approached but never passed (an infinity lands on
// it). Plain arithmetic, so every platform gives the same bits. NaN becomes 0.
inline double underCeiling(double x) {
    const double magnitude = std::fabs(x);
    if (magnitude <= kCeilingKnee) return x;
    if (magnitude != magnitude) return 0.0;
    if (magnitude > DBL_MAX) return std::copysign(kCeiling, x);
    constexpr double room = kCeiling - kCeilingKnee;
    const double u = (magnitude - kCeilingKnee) / room;
    return std::copysign(kCeilingKnee + room * (u / (1.0 + u)), x);
}

}  // namespace kelvorn
