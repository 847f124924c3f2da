// SPDX-License-Identifier: ISC
// KernelRowLayout: the transpose of a KW x KW block of floats, and the move
// of natural-order values into the row layout of the bit-reversed order
// that the transform starts from (docs/PITCH-KERNELS.md, "The row layout").
#pragma once

#include "KernelVectors.h"
#include "SpectralWork.h"

#include <cstdint>

namespace {

// Interleaving of two rows, and the bit reversal of a lane, at each width
// the transform runs at.
template <int KW>
struct Transposition;

template <>
struct Transposition<4> {
    using vf = VectorWidth<4>::vf;
    static vf interleaveLow(vf a, vf b) { return __builtin_shufflevector(a, b, 0, 4, 1, 5); }
    static vf interleaveHigh(vf a, vf b) { return __builtin_shufflevector(a, b, 2, 6, 3, 7); }
    static constexpr int kRounds = 2;
    static constexpr std::int32_t kReversedLane[4] = {0, 2, 1, 3};  // reverse(i) on two bits
};

template <>
struct Transposition<8> {
    using vf = VectorWidth<8>::vf;
    static vf interleaveLow(vf a, vf b) { return __builtin_shufflevector(a, b, 0, 8, 1, 9, 2, 10, 3, 11); }
    static vf interleaveHigh(vf a, vf b) { return __builtin_shufflevector(a, b, 4, 12, 5, 13, 6, 14, 7, 15); }
    static constexpr int kRounds = 3;
    static constexpr std::int32_t kReversedLane[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // reverse(i) on three bits
};

template <class V>
struct RowLayout {
    static constexpr int KW = V::kw;
    using vf = typename V::vf;
    using T = Transposition<KW>;

    // Row-to-column transpose: log2(KW) rounds of interleaving rows i and
    // i + KW/2.
    static void transposeBlock(vf (&v)[KW]) {
#pragma GCC unroll 3
        for (int round = 0; round < T::kRounds; ++round) {
            vf t[KW];
#pragma GCC unroll 4
            for (int i = 0; i < KW / 2; ++i) {
                t[2 * i] = T::interleaveLow(v[i], v[i + KW / 2]);
                t[2 * i + 1] = T::interleaveHigh(v[i], v[i + KW / 2]);
            }
#pragma GCC unroll 8
            for (int i = 0; i < KW; ++i) v[i] = t[i];
        }
    }

    // Moves the values load(i), i a natural index (KW at a time), into the
    // row layout: element e = KW*g + r at row[r*m + g], m = n / KW, holding
    // reverse(e). Needs m >= KW * KW, and takes the first sourceRows
    // quarters (eighths) of the natural order. The columns' [rev C] and C
    // are paired in rowSource.
    template <typename Load>
    static void copyRowReversed(const SpectralWork& w, std::int32_t sourceRows, float* row, Load load) {
        const std::int32_t m = w.n / KW;
        const std::int32_t stride = m / KW;  // the distance of one step in Ch (and of one in rev B)
        for (std::int32_t column = 0; column < stride; column += KW) {
            const std::int32_t c = w.rowSource[column];
            for (std::int32_t a = 0; a < sourceRows; ++a) {
                vf v[KW];
#pragma GCC unroll 8
                for (int lane = 0; lane < KW; ++lane) v[lane] = load(a * m + T::kReversedLane[lane] * stride + c);
                transposeBlock(v);
#pragma GCC unroll 8
                for (int b = 0; b < KW; ++b) {
                    V::storef(row + T::kReversedLane[a] * m + T::kReversedLane[b] * stride + column, v[b]);
                }
            }
        }
    }
};

}  // namespace
