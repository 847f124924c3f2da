// SPDX-License-Identifier: ISC
// KernelOverlapAdd: adds the windowed real parts of the inverse transform to
// the output accumulator, KW samples at once (docs/PITCH-KERNELS.md,
// "Overlap-add").
#pragma once

#include "KernelVectors.h"
#include "SpectralWork.h"

#include <cstdint>

namespace {

// false on a non-finite sum
template <class V>
bool overlapAdd(const SpectralWork& w) {
    constexpr int KW = V::kw;
    using vd = typename V::vd;
    using vf = typename V::vf;
    // half * 32 is a power of two: multiplying by its inverse is dividing by it, exactly
    const double scale = 1.0 / (static_cast<double>(w.half) * 32);
    vf check = {};
    for (std::int32_t k = 0; k < w.n; k += KW) {
        const vd sum = V::widen(V::loadf(w.overlapAccumulator + k)) +
                       ((2.0 * V::loadd(w.window + k)) * V::widen(V::loadf(w.re + k))) * scale;
        const vf stored = V::narrow(sum);
        V::storef(w.overlapAccumulator + k, stored);
        check += stored - stored;  // stays zero unless a value is infinite or NaN
    }
    for (int l = 0; l < KW; ++l) {
        if (check[l] != 0.0f) return false;
    }
    return true;
}

}  // namespace
