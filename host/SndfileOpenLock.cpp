// SPDX-License-Identifier: ISC
#include "SndfileOpenLock.h"

std::mutex& sndfileOpenLock() {
    // A function-local static, built once on first use; C++ makes that initialisation thread-safe.
    static std::mutex lock;
    return lock;
}
