// SPDX-License-Identifier: ISC
// libFuzzer entry for the LV2 plug-in: every input is one LV2 session (see
// Lv2Session.h) against the plug-in's descriptor, compiled into the fuzzer
// (the fuzz build makes no LV2 bundle). A broken check aborts with its
// description, leaving the input as the finding.
#include <lv2/core/lv2.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Lv2Session.h"

extern "C" const LV2_Descriptor* lv2_descriptor(uint32_t index);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string broken = kelvorn::fuzz::runLv2Session(lv2_descriptor(0), "", data, size);
    if (!broken.empty()) {
        std::fprintf(stderr, "broken invariant: %s\n", broken.c_str());
        std::abort();
    }
    return 0;
}
