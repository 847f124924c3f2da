// SPDX-License-Identifier: ISC
// The fuzzer's sessions played against the LV2 plug-in through its
// descriptor (any bytes make an LV2 session), with the checks of
// Lv2Session.h; and those checks catch the faults they are there for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CorpusFiles.h"
#include "Lv2Library.h"
#include "Lv2Ports.h"
#include "Lv2Session.h"

namespace {

using corpus::bytesOf;
using corpus::sessionsIn;

TEST(Lv2SessionReplay, EverySessionOfTheCorpusKeepsEveryInvariant) {
    Lv2Library library;
    ASSERT_NE(library.descriptor, nullptr);
    std::size_t played = 0;
    for (const char* folder : {KELVORN_FUZZ_CORPUS, KELVORN_FUZZ_REGRESSIONS})
        for (const auto& file : sessionsIn(folder)) {
            const std::vector<std::uint8_t> bytes = bytesOf(file);
            EXPECT_EQ(kelvorn::fuzz::runLv2Session(library.descriptor, KELVORN_LV2_BUNDLE, bytes.data(), bytes.size()),
                      "")
                << "session " << file.filename();
            ++played;
        }
    EXPECT_GE(played, 5u);
}

// A descriptor whose run breaks one rule each: the checks must say so.
namespace faulty {
enum class Fault { WritesPastTheBlock, DependsOnTheBlockSize, ChangesItsInput, ShowsABadReadout };
Fault fault;
struct Plugin {
    float* ports[lv2port::kCount] = {};
    std::uint32_t runs = 0;
};

LV2_Handle instantiate(const LV2_Descriptor*, double, const char*, const LV2_Feature* const*) { return new Plugin; }
void connect(LV2_Handle h, uint32_t port, void* data) {
    if (port < lv2port::kCount) static_cast<Plugin*>(h)->ports[port] = static_cast<float*>(data);
}
void activate(LV2_Handle) {}
void cleanup(LV2_Handle h) { delete static_cast<Plugin*>(h); }
const void* extensionData(const char*) { return nullptr; }
void run(LV2_Handle h, uint32_t frames) {
    auto& p = *static_cast<Plugin*>(h);
    float** port = p.ports;
    for (std::uint32_t r = 0; r < lv2port::kNumReadouts; ++r)
        if (port[lv2port::kFirstReadout + r]) *port[lv2port::kFirstReadout + r] = fault == Fault::ShowsABadReadout ? -1.0f : 0.0f;
    for (std::uint32_t n = 0; n < frames; ++n)
        for (std::uint32_t c = 0; c < 2; ++c) port[lv2port::kOutLeft + c][n] = port[lv2port::kInLeft + c][n];
    if (frames == 0) return;
    if (fault == Fault::WritesPastTheBlock) port[lv2port::kOutLeft][frames] = 0.0f;
    if (fault == Fault::DependsOnTheBlockSize) port[lv2port::kOutRight][0] = static_cast<float>(frames);
    if (fault == Fault::ChangesItsInput) port[lv2port::kInLeft][0] = 7.0f;
}
const LV2_Descriptor descriptor = {"urn:test:faulty", instantiate, connect, activate, run, nullptr, cleanup,
                                   extensionData};
}  // namespace faulty

TEST(Lv2SessionReplay, TheChecksCatchWhatTheyAreFor) {
    // rate byte, then: run 1000 frames cut at 300 (noise), run 500 frames cut at 0
    const std::uint8_t session[] = {0, 4, 0xe8, 0x03, 0x2c, 0x01, 0, 4, 0xf4, 0x01, 0, 0, 0};
    for (const auto f : {faulty::Fault::WritesPastTheBlock, faulty::Fault::DependsOnTheBlockSize,
                         faulty::Fault::ChangesItsInput, faulty::Fault::ShowsABadReadout}) {
        faulty::fault = f;
        EXPECT_NE(kelvorn::fuzz::runLv2Session(&faulty::descriptor, "", session, sizeof session), "")
            << static_cast<int>(f);
    }
}

}  // namespace
