// SPDX-License-Identifier: ISC
// clap_render_checksums BINARY: loads a CLAP plug-in as a host does (dlopen
// or LoadLibrary, clap_entry, the plug-in factory), renders the fixed cases
// of RenderCases.h through it and prints their checksum lines, which must be
// those of the VST 2.4 module. The program and the parameters are set as
// parameter events at the start of the first block, as a host restoring a
// session sends them. The same source builds for Linux and Windows.
#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <clap/entry.h>
#include <clap/events.h>
#include <clap/plugin-factory.h>
#include <clap/process.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "RenderCases.h"

using namespace render_cases;

namespace {

// The parameter id that carries the program number. The case's own parameters are sent with their
// indices as ids.
constexpr clap_id kProgramId = 1001;

// Returns null if the library cannot be loaded or has no clap_entry. The module handle is not
// kept, so the library stays loaded until exit, which the entry and factory pointers depend on.
const clap_plugin_entry_t* loadEntry(const char* path) {
#ifdef _WIN32
    HMODULE module = LoadLibraryA(path);
    if (!module) return nullptr;
    return reinterpret_cast<const clap_plugin_entry_t*>(reinterpret_cast<void*>(GetProcAddress(module, "clap_entry")));
#else
    void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!module) return nullptr;
    return static_cast<const clap_plugin_entry_t*>(dlsym(module, "clap_entry"));
#endif
}

// A minimal host: get_extension returns null for every id, and the three request callbacks do
// nothing.
const clap_host_t kHost = {CLAP_VERSION_INIT, nullptr, "clap_render_checksums", "", "", "1",
                           [](const clap_host_t*, const char*) -> const void* { return nullptr; },
                           [](const clap_host_t*) {}, [](const clap_host_t*) {}, [](const clap_host_t*) {}};

// The event list's ctx points at this object itself, so an Events must stay where it was built. A
// copy would still read the original's values.
struct Events {
    std::vector<clap_event_param_value_t> values;
    clap_input_events_t list{this, [](const clap_input_events_t* l) {
                                  return static_cast<std::uint32_t>(static_cast<const Events*>(l->ctx)->values.size());
                              },
                              [](const clap_input_events_t* l, std::uint32_t i) -> const clap_event_header_t* {
                                  return &static_cast<const Events*>(l->ctx)->values[i].header;
                              }};
    void add(clap_id id, double value) {
        clap_event_param_value_t e{};
        // Time 0 places every event at the first sample of its block. Flags are 0.
        e.header = {sizeof e, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
        e.param_id = id;
        // −1 for note id, port, channel and key applies the value to the whole parameter, not to
        // one note.
        e.note_id = -1;
        e.port_index = e.channel = e.key = -1;
        e.value = value;
        values.push_back(e);
    }
};

// Output events from the plug-in are accepted and discarded.
const clap_output_events_t kDropped = {nullptr, [](const clap_output_events_t*, const clap_event_header_t*) {
                                           return true;
                                       }};

// A new plug-in instance per case, so no state passes from one case to the next. Returns false if
// the factory has no descriptor at index 0, creation fails or init fails.
bool render(const clap_plugin_factory_t* factory, std::int32_t rate, const Case& c) {
    const clap_plugin_descriptor_t* descriptor = factory->get_plugin_descriptor(factory, 0);
    const clap_plugin_t* plugin = descriptor ? factory->create_plugin(factory, &kHost, descriptor->id) : nullptr;
    if (!plugin || !plugin->init(plugin)) return false;
    // The arguments are the sample rate, a minimum block of 1 frame and a maximum of 4096 frames.
    plugin->activate(plugin, rate, 1, 4096);
    plugin->start_processing(plugin);

    const auto frames = static_cast<std::size_t>(c.seconds * rate);
    std::vector<float> inLeft, inRight;
    makeInput(c.signal, rate, frames, inLeft, inRight);
    std::vector<float> outLeft(frames), outRight(frames);
    Events first;
    first.add(kProgramId, c.program);
    // The program event is added before the parameter events, so at the same time stamp the
    // program comes first.
    for (const auto& [index, value] : c.parameters) first.add(static_cast<clap_id>(index), value);
    Events none;
    std::size_t block = 0;
    // Block lengths cycle through kBlocks. The last block is cut to the frames that remain.
    for (std::size_t start = 0; start < frames; ++block) {
        const auto length = std::min<std::size_t>(static_cast<std::size_t>(kBlocks[block % std::size(kBlocks)]),
                                                  frames - start);
        float* inputs[2] = {inLeft.data() + start, inRight.data() + start};
        float* outputs[2] = {outLeft.data() + start, outRight.data() + start};
        // Two channels, with zero latency and constant mask.
        clap_audio_buffer_t in{inputs, nullptr, 2, 0, 0}, out{outputs, nullptr, 2, 0, 0};
        clap_process_t p{};
        // steady_time counts samples from the start of the render, so it equals the block's first
        // frame.
        p.steady_time = static_cast<std::int64_t>(start);
        p.frames_count = static_cast<std::uint32_t>(length);
        p.audio_inputs = &in;
        p.audio_outputs = &out;
        p.audio_inputs_count = p.audio_outputs_count = 1;
        // Only the first block carries the program and parameter events. Every later block gets
        // the empty list.
        p.in_events = &(start == 0 ? first : none).list;
        p.out_events = &kDropped;
        plugin->process(plugin, &p);
        start += length;
    }
    plugin->stop_processing(plugin);
    plugin->deactivate(plugin);
    plugin->destroy(plugin);
    // The checksum is printed after the plug-in is destroyed. This is possible because the output
    // buffers belong to this function.
    printChecksum(rate, c, outLeft, outRight);
    return true;
}

}  // namespace

// Exit codes: 2 for wrong usage, 1 for a load failure or a case that produced no plug-in, 0 when
// every case was rendered.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: clap_render_checksums BINARY\n");
        return 2;
    }
    const clap_plugin_entry_t* entry = loadEntry(argv[1]);
    if (!entry || !entry->init(argv[1])) {
        std::fprintf(stderr, "clap_render_checksums: cannot load clap_entry of %s\n", argv[1]);
        return 1;
    }
    // A null factory is not caught here. The first case then reports the failure inside the loop.
    const auto* factory = static_cast<const clap_plugin_factory_t*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
    for (std::int32_t rate : kRates)
        for (const Case& c : cases(rate))
            if (!factory || !render(factory, rate, c)) {
                std::fprintf(stderr, "clap_render_checksums: %s made no plug-in\n", argv[1]);
                return 1;
            }
    // deinit is reached only on the success path. The error returns above exit without it.
    entry->deinit();
    return 0;
}
