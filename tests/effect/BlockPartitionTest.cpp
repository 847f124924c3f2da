// SPDX-License-Identifier: ISC
// The host chooses the block size, the user does not: the same stream must
// give the same output bits however the host cuts it into blocks. Each case
// runs one stream through fresh instances with different partitions and
// compares every output bit with the partition into blocks of 512.
#include "BlockPartitionHarness.h"

using namespace kelvorn;

namespace {

using namespace partition;

TEST_F(BlockPartition, EveryPartitionGivesTheSameBits) {
    std::vector<Settings> cases;
    for (std::int32_t program = 0; program <= 4; ++program)
        cases.push_back({"program " + std::to_string(program), program, {}});
    // 3D Reverb with wall 2 shifting too, and everything at short delays
    cases.push_back({"3D Reverb, both walls shifting", 1, {{kW1Pitch, 0.9f}, {kW2Pitch, 0.05f}}});
    cases.push_back({"both walls shifting, loud", 0,
                     {{kAngle, 0.3f}, {kW1Delay, 0.03f}, {kW1Gain, 0.3f}, {kW1Pitch, 0.9f}, {kW2Enable, 1.0f},
                      {kW2Delay, 0.04f}, {kW2Gain, 0.3f}, {kW2Pitch, 0.05f}}});
    for (std::uint32_t seed = 1; seed <= 6; ++seed) cases.push_back(randomSettings(seed));
#ifdef KELVORN_SHORT_STREAMS
    const StereoSignal in = testStream(10000, 1);
#else
    const StereoSignal in = testStream(30000, 1);
#endif
    std::vector<std::vector<std::size_t>> partitions{{1},      {7},      {64},
                                                     {4096},   {8192},   {132300},
                                                     {150000}, randomPartition(in.size(), 10),
                                                     randomPartition(in.size(), 11)};
#ifdef KELVORN_SHORT_STREAMS
    // The emulated build: a short loop without and one with both pitch stages.
    cases = {cases[1], cases[6]};
    partitions = {{1}, {8192}, randomPartition(in.size(), 10)};
#endif
    for (const Settings& settings : cases) expectSameForEveryPartition(settings, in, partitions);
}

}  // namespace
