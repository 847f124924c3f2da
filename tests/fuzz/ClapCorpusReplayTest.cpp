// SPDX-License-Identifier: ISC
// The fuzzer's sessions played against the built Kelvorn.clap through its
// clap_entry (any bytes make a CLAP session), with the checks of
// ClapSession.h; and those checks catch the faults they are there for.
#include <gtest/gtest.h>

#include <clap/entry.h>
#include <clap/plugin-factory.h>
#include <clap/process.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "ClapHost.h"
#include "ClapSession.h"
#include "CorpusFiles.h"

namespace {

using corpus::bytesOf;
using corpus::sessionsIn;

// Plays every kept session, grown and hand-made, from both folders against the built plug-in; the
// session runner returns an empty string when no check complains, so any report fails the test and
// names the file.
TEST(ClapSessionReplay, EverySessionOfTheCorpusKeepsEveryInvariant) {
    ClapBinary binary(KELVORN_CLAP_BINARY);
    std::size_t played = 0;
    for (const char* folder : {KELVORN_FUZZ_CORPUS, KELVORN_FUZZ_REGRESSIONS})
        for (const auto& file : sessionsIn(folder)) {
            const std::vector<std::uint8_t> bytes = bytesOf(file);
            EXPECT_EQ(kelvorn::fuzz::runClapSession(binary.entry, bytes.data(), bytes.size()), "")
                << "session " << file.filename();
            ++played;
        }
    // Counting the sessions played makes an empty or misplaced folder fail here instead of passing
    // with nothing checked.
    EXPECT_GE(played, 5u);
}

// A plug-in whose process breaks one rule each (and that offers no
// extension): the checks must say so.
namespace faulty {
enum class Fault { None, WritesPastTheBlock, DependsOnTheBlockCut, ChangesItsInput, WritesNonFiniteOutput };
// The test sets this global between runs and process reads it on each call, so one entry point can
// show each fault in turn.
Fault fault = Fault::None;

// Outputs half of each finite input sample and zero for any other, on two channels of the first
// port, then breaks one rule as the fault says. The block-cut fault writes frames % 8: cut at 300,
// blocks of 300 and 700 both give 4, while an uncut 1000 gives 0, so the outputs differ.
clap_process_status process(const clap_plugin_t*, const clap_process_t* p) {
    float* const* in = p->audio_inputs[0].data32;
    float* const* out = p->audio_outputs[0].data32;
    const std::uint32_t frames = p->frames_count;
    for (std::uint32_t c = 0; c < 2; ++c)
        for (std::uint32_t n = 0; n < frames; ++n) out[c][n] = std::isfinite(in[c][n]) ? 0.5f * in[c][n] : 0.0f;
    if (fault == Fault::WritesPastTheBlock) out[0][frames] = 0.0f;
    if (fault == Fault::DependsOnTheBlockCut) out[1][0] = static_cast<float>(frames % 8);
    if (fault == Fault::ChangesItsInput) in[0][0] = 7.0f;
    if (fault == Fault::WritesNonFiniteOutput) out[1][frames - 1] = std::numeric_limits<float>::infinity();
    return CLAP_PROCESS_CONTINUE;
}

bool yes(const clap_plugin_t*) { return true; }
void nothing(const clap_plugin_t*) {}
bool activate(const clap_plugin_t*, double, std::uint32_t, std::uint32_t) { return true; }
const void* noExtension(const clap_plugin_t*, const char*) { return nullptr; }

const clap_plugin_descriptor_t descriptor = {CLAP_VERSION_INIT, "test.faulty", "Faulty", "", "", "", "", "1", "",
                                             nullptr};

const clap_plugin_t* create(const clap_plugin_factory_t*, const clap_host_t*, const char*) {
    // Destroy deletes the record that create allocated; every other callback accepts or does
    // nothing.
    return new clap_plugin_t{&descriptor, nullptr, yes,     [](const clap_plugin_t* p) { delete p; },
                             activate,    nothing, yes,     nothing,
                             nothing,     process, noExtension, nothing};
}
std::uint32_t count(const clap_plugin_factory_t*) { return 1; }
const clap_plugin_descriptor_t* describe(const clap_plugin_factory_t*, std::uint32_t) { return &descriptor; }
const clap_plugin_factory_t factory = {count, describe, create};

bool init(const char*) { return true; }
void deinit() {}
// Hands out the same one-plug-in factory whatever is asked for.
const void* getFactory(const char*) { return &factory; }
const clap_plugin_entry_t entry = {CLAP_VERSION_INIT, init, deinit, getFactory};
}  // namespace faulty

TEST(ClapSessionReplay, TheChecksCatchWhatTheyAreFor) {
    // rate 44100, blocks of 1..8192 frames, not yet active; then two blocks:
    // 1000 frames, no events, cut at 300, noise; 500 frames cut at 0
    const std::uint8_t session[] = {0, 0xff, 0x1f, 0, 6, 0xe8, 0x03, 0, 0x2c, 0x01, 0,
                                    6, 0xf4, 0x01, 0, 0,    0,    0};
    // Without a fault the session must pass, so each failure below comes from its fault alone.
    faulty::fault = faulty::Fault::None;
    EXPECT_EQ(kelvorn::fuzz::runClapSession(&faulty::entry, session, sizeof session), "");
    for (const auto f : {faulty::Fault::WritesPastTheBlock, faulty::Fault::DependsOnTheBlockCut,
                         faulty::Fault::ChangesItsInput, faulty::Fault::WritesNonFiniteOutput}) {
        faulty::fault = f;
        // The fault's number in the message shows which one the checks let through.
        EXPECT_NE(kelvorn::fuzz::runClapSession(&faulty::entry, session, sizeof session), "") << static_cast<int>(f);
    }
}

}  // namespace
