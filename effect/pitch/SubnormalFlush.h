// SPDX-License-Identifier: ISC
// Floats as the native builds see them. Those run the core with
// flush-to-zero and denormals-are-zero (ScopedDenormalFlush): a result below
// the smallest normal float is a zero of its sign, and so is a subnormal
// input sample to every operation. WebAssembly has no such mode; its build
// flushes in software, where the core takes in a sample (flushed) and at
// every point where it rounds a result to float (narrowFlushed, and the
// pitch kernels' narrow and float sums), and so gets the native bits.
// Elsewhere these are the value itself and the plain conversion: the
// processor does the flushing, and the native code is what it was.
// Any thread; pure.
#pragma once

#include <cmath>

namespace kelvorn {

#if defined(__EMSCRIPTEN__)
// The processor flushes a result whose rounding with an unbounded exponent
// falls below 2^-126: a double below 2^-126 - 2^-151 (the midpoint under the
// smallest normal float, which rounds up to it).
inline constexpr double kFlushBelow = 0x1.ffffffp-127;

inline float narrowFlushed(double value) {
    const float f = static_cast<float>(value);
    return std::fabs(value) < kFlushBelow ? std::copysign(0.0f, f) : f;
}

inline float flushed(float value) {
    return std::fabs(value) < 0x1p-126f ? std::copysign(0.0f, value) : value;
}
#else
inline float narrowFlushed(double value) { return static_cast<float>(value); }
inline float flushed(float value) { return value; }
#endif

}  // namespace kelvorn
