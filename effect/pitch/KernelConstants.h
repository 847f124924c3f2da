// SPDX-License-Identifier: ISC
// The constants of the frame kernels' arithmetic: pi and its multiples as
// doubles (some split in two for exact reductions), the approximations'
// error bound and the table of the arctangent approximation.
#pragma once

#include <cstdint>

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kHalfPiLow = 6.123233995736766e-17;  // pi/2 - kHalfPi
constexpr double kTwoOverPi = 0.6366197723675814;
constexpr double kInvTwoPi = 0.15915494309189535;
constexpr double kInvPi = 0.3183098861837907;  // 1 / pi
// kTwoPi split so that a small integer times either part is exact.
constexpr double kTwoPiHigh = 6.283185303211212;
constexpr double kTwoPiLow = 3.968374073792802e-09;
constexpr double kRoundingShift = 6755399441055744.0;  // 1.5 * 2^52: adding and removing it rounds to an integer
// The approximations stay within about 2e-15 of the exact value and the
// standard library within one unit in the last place; this bound leaves a
// wide margin over both (docs/PITCH-KERNELS.md, "Deciding by both ends").
constexpr double kApproxBound = 1e-13;

// atan(i / 8), i = 0..8
constexpr double kAtanEighths[9] = {0.0,
                                    0.12435499454676144,
                                    0.24497866312686414,
                                    0.35877067027057225,
                                    0.4636476090008061,
                                    0.5585993153435624,
                                    0.6435011087932844,
                                    0.7188299996216245,
                                    0.7853981633974483};

}  // namespace
