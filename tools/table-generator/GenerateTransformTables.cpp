// SPDX-License-Identifier: ISC
// Writes the C++ source of the pitch stage's sine and cosine values, computed
// with this machine's C library: the Hann window of the largest frame and
// the cosine and sine each transform stage's rotation recurrence starts from.
// Every build compiles the same values, whatever the target's library would
// give (C libraries differ in the last bit for some arguments).
//
// Usage: generate-transform-tables OUTPUT.cpp
#include "TransformTables.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.cpp\n", argv[0]);
        return 2;
    }
    // Read through a volatile so that the compiler cannot evaluate any of the
    // calls itself (it would round differently from the C library).
    volatile std::int32_t largest = TransformTables::kMaxFrameSize;
    const std::int32_t n = largest;

    std::FILE* out = std::fopen(argv[1], "w");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out,
                 "// Written by generate-transform-tables with the build machine's C library.\n"
                 "#include \"TransformTables.h\"\n\n");

    std::fprintf(out, "extern const double kelvornHannWindow[TransformTables::kMaxFrameSize] = {\n");
    for (std::int32_t k = 0; k < n; ++k) {
        const double w = 0.5 - 0.5 * std::cos(TransformTables::kTwoPi * k / n);
        std::fprintf(out, "    %a,\n", w);
    }
    std::fprintf(out, "};\n\n");

    // stage s pairs elements span = 2^s apart and rotates by pi / span
    std::fprintf(out, "extern const double kelvornStageCosSin[TransformTables::kStages][2] = {\n");
    std::int32_t stages = 0;
    for (std::int32_t span = 1; span < n; span *= 2, ++stages) {
        const double arg = static_cast<float>(TransformTables::kPi / span);
        std::fprintf(out, "    {%a, %a},\n", std::cos(arg), std::sin(arg));
    }
    std::fprintf(out, "};\n");
    if (stages != TransformTables::kStages) {
        std::fprintf(stderr, "%d stages, expected %d\n", stages, TransformTables::kStages);
        return 1;
    }
    if (std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
