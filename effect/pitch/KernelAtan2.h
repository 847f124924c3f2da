// SPDX-License-Identifier: ISC
// KernelAtan2: atan2 for finite, non-zero x and y that are floats (widened
// to double), within far less than kApproxBound of the exact value, in two
// steps that a loop may run as separate passes (each a shorter dependency
// chain): the reduction to a table value and a small u, with the division,
// then the series in u and the quadrant.
#pragma once

#include "KernelConstants.h"
#include "KernelVectors.h"

namespace {

template <class V>
struct Atan2 {
    using vd = typename V::vd;
    using vf = typename V::vf;
    using vi = typename V::vi;
    using vl = typename V::vl;

    struct Reduction {
        vd table;  // atan(b)
        vd u;
    };

    static Reduction reduce(vd y, vd x) {
        const vd ax = V::vabs(x);
        const vd ay = V::vabs(y);
        const vl swap = ay > ax;
        const vd low = swap ? ax : ay;
        const vd high = swap ? ay : ax;
        // the table point b = index / 8 nearest low / high: a float quotient
        // is close enough to pick it
        const vf ratio = V::narrow(low) / V::narrow(high);  // 0..1
        const vi index = __builtin_convertvector(ratio * 8.0f + 0.5f, vi);
        const vd b = __builtin_convertvector(index, vd) * 0.125;
        // atan(low / high) = atan(b) + atan(u) with u = (a - b) / (1 + a b),
        // a = low / high, in one division (b times a float is exact:
        // docs/PITCH-KERNELS.md, "The reduction of atan2")
        return {V::atanEighths(index), (low - b * high) / (high + b * low)};  // |u| <= 1/16 and a little
    }

    static vd finish(Reduction a, vd y, vd x) {
        const vd u = a.u;
        // u - u^3/3 + ... + u^13/13, the polynomial in u^2 by Estrin's
        // scheme: short chains that run side by side
        const vd u2 = u * u;
        const vd u4 = u2 * u2;
        const vd p01 = V::mulAdd(u2, V::splat(1.0 / 5), V::splat(-1.0 / 3));
        const vd p23 = V::mulAdd(u2, V::splat(1.0 / 9), V::splat(-1.0 / 7));
        const vd p45 = V::mulAdd(u2, V::splat(1.0 / 13), V::splat(-1.0 / 11));
        const vd polynomial = V::mulAdd(u4, V::mulAdd(u4, p45, p23), p01);
        const vd series = V::mulAdd(u * u2, polynomial, u);
        vd r = a.table + series;
        r = V::vabs(y) > V::vabs(x) ? kHalfPi - r : r;
        r = x < 0.0 ? kPi - r : r;
        return y < 0.0 ? -r : r;
    }

    static vd value(vd y, vd x) { return finish(reduce(y, x), y, x); }
};

}  // namespace
