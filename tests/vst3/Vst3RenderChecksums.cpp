// SPDX-License-Identifier: ISC
// vst3_render_checksums MODULE: renders the fixed cases of RenderCases.h
// through a VST3 module's binary (the one inside its bundle) as a host does,
// and prints the lines render_checksums prints for a VST 2.4 module, so the
// two can be compared bit for bit (and the Windows module under Wine with
// the Linux one). Each case is a fresh instance: initialize, stereo buses,
// setup at the case's rate, activate, process; the case's program and
// parameters arrive as parameter changes at the start of the first block.
#include <cstdio>
#include <vector>

#include "../render/RenderCases.h"
#include "Vst3Host.h"
#include "Vst3Identity.h"

using namespace render_cases;

namespace {

bool render(v3_plugin_factory** factory, std::int32_t rate, const Case& c) {
    Vst3Instance instance(factory);
    if (!instance.start(rate, 4096)) return false;
    const auto frames = static_cast<std::size_t>(c.seconds * rate);
    std::vector<float> inLeft, inRight;
    makeInput(c.signal, rate, frames, inLeft, inRight);
    std::vector<float> outLeft(frames), outRight(frames);
    ParameterChanges changes;
    changes.add(kelvorn::vst3::kProgramId, 0, c.program / 4.0);
    for (const auto& [index, value] : c.parameters) changes.add(static_cast<v3_param_id>(index), 0, value);
    for (std::size_t start = 0, block = 0; start < frames; ++block) {
        const std::size_t length = blockLength(block, frames - start);
        if (instance.process(inLeft.data() + start, inRight.data() + start, outLeft.data() + start,
                             outRight.data() + start, static_cast<std::int32_t>(length), &changes) != V3_OK)
            return false;
        changes.clear();
        start += length;
    }
    instance.stop();
    printChecksum(rate, c, outLeft, outRight);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vst3_render_checksums MODULE\n");
        return 2;
    }
    const Vst3Module module(argv[1]);
    if (!module.factory()) {
        std::fprintf(stderr, "vst3_render_checksums: no plug-in factory in %s\n", argv[1]);
        return 1;
    }
    for (std::int32_t rate : kRates) {
        for (const Case& c : cases(rate)) {
            if (!render(module.factory(), rate, c)) {
                std::fprintf(stderr, "vst3_render_checksums: %s failed to render %s\n", argv[1], c.name.c_str());
                return 1;
            }
        }
    }
    return 0;
}
