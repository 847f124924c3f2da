// SPDX-License-Identifier: ISC
// Smooth and safe in motion, in the core itself.
#include <gtest/gtest.h>

#include "CoreDriver.h"
#include "MotionProperty.h"

namespace {

TEST(Motion, CoreLevelRampsAreSmooth) { motion::expectSmoothLevelRamps(CoreDriver::make); }
TEST(Motion, CoreDelayRampsGlide) { motion::expectGlidingDelayRamps(CoreDriver::make); }
TEST(Motion, CorePitchCrossesTheUnityBand) { motion::expectPitchCrossesTheUnityBand(CoreDriver::make); }
TEST(Motion, CoreLoopCannotRunAway) { motion::expectTheLoopCannotRunAway(CoreDriver::make, 20.0); }
TEST(Motion, CoreBypassFades) { motion::expectTheBypassFades(CoreDriver::make); }

}  // namespace
