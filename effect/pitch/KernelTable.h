// SPDX-License-Identifier: ISC
// KernelTable: every frame kernel, and the PitchKernels of one level made
// from its vocabularies: Wide for the transform and overlap-add, Bins for
// the per-bin kernels (the same but where the baseline runs the bins at its
// registers' own width).
//
// A level's file includes this inside its target region, after every other
// header (which must keep the baseline target): the kernels take the target
// of their definitions wherever they are instantiated. The table is a
// constant, no code of that target.
#pragma once

#include "KernelAnalysis.h"
#include "KernelConstants.h"
#include "KernelOverlapAdd.h"
#include "KernelProbes.h"
#include "KernelSynthesis.h"
#include "KernelTransform.h"
#include "PitchKernels.h"

namespace {

template <class Wide, class Bins = Wide>
constexpr PitchKernels kKernelTable = {Wide::kw,
                                       forwardTransform<Wide>,
                                       analyse<Bins>,
                                       synthesise<Bins>,
                                       inverseTransform<Wide>,
                                       overlapAdd<Wide>,
                                       atan2Values<Bins>,
                                       sinCosValues<Bins>,
                                       phaseChainValues<Bins>,
                                       kApproxBound};

}  // namespace
