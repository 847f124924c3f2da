// SPDX-License-Identifier: ISC
#include "PitchKernels.h"

// Sse2, and any value no case names, falls through to the baseline SSE2 kernels.
PitchKernels pitchKernelsFor(SimdLevel level) {
    switch (level) {
    case SimdLevel::Avx512: return pitchKernelsAvx512();
    case SimdLevel::Avx2: return pitchKernelsAvx2();
    case SimdLevel::Sse2: break;
    }
    return pitchKernelsSse2();
}
