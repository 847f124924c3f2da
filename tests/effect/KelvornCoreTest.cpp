// The format-free core on its own: its programs are the program table, and
// its value texts are the texts the VST module shows, at any host rate.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "KelvornCore.h"
#include "ProgramTable.h"
#include "QOVKelvorn.h"

namespace {

// Programs are set from the last down to the first, so each check runs after a different program
// has been loaded; numbers at or beyond kNumNamedPrograms must carry program 0's values and the
// name "Extra " with p minus 4, so program 5 reads "Extra 1".
TEST(KelvornCore, ProgramsComeFromTheProgramTable) {
    const auto core = std::make_unique<KelvornCore>();
    EXPECT_EQ(core->getProgram(), 0);
    for (std::int32_t p = kelvorn::kNumPrograms - 1; p >= 0; --p) {
        core->setProgram(p);
        const NamedProgram& want = p < kNumNamedPrograms ? kNamedPrograms[p] : kNamedPrograms[0];
        for (std::int32_t i = 0; i < kNumParams; ++i) EXPECT_EQ(core->getParameter(i), want.values[i]) << p << " " << i;
        EXPECT_EQ(core->programName(p), p < kNumNamedPrograms ? want.name : "Extra " + std::to_string(p - 4));
    }
    // Program 0 must equal every parameter's declared default, which ties the program table to the
    // parameter table.
    for (std::int32_t i = 0; i < kNumParams; ++i)
        EXPECT_EQ(kNamedPrograms[0].values[i], kParameters[i].defaultValue) << kParameters[i].name;
}

// The core's valueText takes the rate as an argument, while the VST module is given it by
// setSampleRate, so each rate is applied to both before any text is compared.
TEST(KelvornCore, ValueTextsAreTheVstTexts) {
    const auto core = std::make_unique<KelvornCore>();
    const auto vst = std::make_unique<QOVKelvorn>(nullptr);
    const float values[] = {0.0f, 0.08f, 0.25f, 0.45f, 0.5f, 0.6f, 0.87878f, 1.0f};
    for (const float rate : {44100.0f, 48000.0f, 96000.0f}) {
        vst->setSampleRate(rate);
        for (const float value : values) {
            for (std::int32_t i = 0; i < kNumParams; ++i) {
                core->setParameter(i, value);
                vst->setParameter(i, value);
                char fromVst[16];
                // The buffer is prefilled rather than left uninitialized before the VST writes its
                // text.
                std::memset(fromVst, 'x', sizeof fromVst);
                vst->getParameterDisplay(i, fromVst);
                EXPECT_EQ(core->valueText(i, rate).view(), std::string(fromVst))
                    << kParameters[i].name << " = " << value << " at " << rate;
            }
        }
    }
}

}  // namespace
