// SPDX-License-Identifier: ISC
// Checks of a plug-in record shared by the tests of the interface layer and
// of the module entry.
#pragma once

#include <gtest/gtest.h>

#include "VstInterface.h"

// The record's fields that every effect leaves as the base class sets them:
// the magic number, the reserved fields, no latency, the qualities, ratio 1
// and no user pointer.
inline void expectPlainRecordFields(const AEffect& e) {
    EXPECT_EQ(e.magic, 0x56737450);
    EXPECT_EQ(e.resvd1, 0);
    EXPECT_EQ(e.resvd2, 0);
    EXPECT_EQ(e.initialDelay, 0);
    EXPECT_EQ(e.realQualities, 0);
    EXPECT_EQ(e.offQualities, 0);
    EXPECT_EQ(e.ioRatio, 1.0f);
    EXPECT_EQ(e.user, nullptr);
}
