// SPDX-License-Identifier: ISC
// Sound that has died away stays away, whatever the musician turns, in the
// core itself.
#include <gtest/gtest.h>

#include "CoreDriver.h"
#include "SilenceProperty.h"

namespace {

TEST(SilenceAfterChanges, CoreScenariosOfAMusician) { silence::expectNoScenarioBringsSoundBack(CoreDriver::make); }

TEST(SilenceAfterChanges, CoreRandomSessions) {
    silence::expectNoRandomSessionBringsSoundBack(CoreDriver::make, 16);
}

}  // namespace
