// SPDX-License-Identifier: ISC
// KernelSinCos: sin and cos of p, |p| <= 3.2, within far less than
// kApproxBound of the exact values, in two steps that a loop may run as
// separate passes (each a shorter dependency chain): p reduced to z, the
// distance to the nearest multiple j of pi/2; then the polynomials in z and
// the quadrant j mod 4 (found again from p).
#pragma once

#include "KernelConstants.h"
#include "KernelVectors.h"

#include <cstring>

namespace {

template <class V>
struct SinCos {
    using vd = typename V::vd;
    using vl = typename V::vl;

    static vd quarterTurns(vd p) { return p * kTwoOverPi + kRoundingShift; }  // j + the rounding shift

    static vd reduce(vd p) {
        const vd j = quarterTurns(p) - kRoundingShift;  // -2..2
        // exact (docs/PITCH-KERNELS.md, "The reduction of sin and cos")
        return (p - j * kHalfPi) - j * kHalfPiLow;  // |z| <= pi/4
    }

    static void finish(vd p, vd z, vd& s, vd& c) {
        const vd shifted = quarterTurns(p);
        // the Taylor polynomials in z^2 by Estrin's scheme: short chains
        // that run side by side
        const vd z2 = z * z;
        const vd z4 = z2 * z2;
        const vd z8 = z4 * z4;
        const vd s01 = V::mulAdd(z2, V::splat(1.0 / 120), V::splat(-1.0 / 6));
        const vd s23 = V::mulAdd(z2, V::splat(1.0 / 362880), V::splat(-1.0 / 5040));
        const vd s45 = V::mulAdd(z2, V::splat(1.0 / 6227020800.0), V::splat(-1.0 / 39916800));
        const vd s67 = V::mulAdd(z2, V::splat(1.0 / 355687428096000.0), V::splat(-1.0 / 1307674368000.0));
        const vd sinPolynomial = V::mulAdd(z8, V::mulAdd(z4, s67, s45), V::mulAdd(z4, s23, s01));
        const vd sinZ = V::mulAdd(z * z2, sinPolynomial, z);
        const vd c01 = V::mulAdd(z2, V::splat(1.0 / 24), V::splat(-0.5));
        const vd c23 = V::mulAdd(z2, V::splat(1.0 / 40320), V::splat(-1.0 / 720));
        const vd c45 = V::mulAdd(z2, V::splat(1.0 / 479001600.0), V::splat(-1.0 / 3628800));
        const vd c67 = V::mulAdd(z2, V::splat(1.0 / 20922789888000.0), V::splat(-1.0 / 87178291200.0));
        const vd c8 = V::splat(-1.0 / 6402373705728000.0);
        const vd cosPolynomial = V::mulAdd(z8, V::mulAdd(z8, c8, V::mulAdd(z4, c67, c45)), V::mulAdd(z4, c23, c01));
        const vd cosZ = V::mulAdd(z2, cosPolynomial, V::splat(1.0));
        // the quadrant j mod 4 is in the low bits of shifted (its unit is
        // one); masks and signs by bit operations, as 64-bit compares are
        // not in SSE2
        vl quadrant;
        std::memcpy(&quadrant, &shifted, sizeof quadrant);
        const vl odd = -(quadrant & 1);                 // all ones in quadrants 1 and 3
        const vl sinSign = (quadrant & 2) << 62;        // quadrants 2 and 3
        const vl cosSign = ((quadrant + 1) & 2) << 62;  // quadrants 1 and 2
        vl sinBits, cosBits;
        std::memcpy(&sinBits, &sinZ, sizeof sinBits);
        std::memcpy(&cosBits, &cosZ, sizeof cosBits);
        const vl sa = (cosBits & odd) | (sinBits & ~odd);
        const vl ca = (sinBits & odd) | (cosBits & ~odd);
        const vl sBits = sa ^ sinSign;
        const vl cBits = ca ^ cosSign;
        std::memcpy(&s, &sBits, sizeof s);
        std::memcpy(&c, &cBits, sizeof c);
    }

    static void values(vd p, vd& s, vd& c) { finish(p, reduce(p), s, c); }
};

}  // namespace
