// SPDX-License-Identifier: ISC
// Test support: a small CLAP host. It loads the CLAP binary as a host does
// (dlopen or LoadLibrary, clap_entry.init, the plug-in factory), creates instances, and
// offers them the host extensions the plug-in looks for (parameters, tail),
// counting the calls it gets. Stereo buffers and parameter events go into
// process() as a host lays them out.
#pragma once

#include <clap/entry.h>
#include <clap/events.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/host.h>
#include <clap/plugin-factory.h>
#include <clap/process.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "ClapTail.h"

// Owns one loaded plug-in module: the constructor opens the file, finds clap_entry, calls init
// with the path and fetches the plug-in factory, and the destructor calls deinit and then unloads.
// A failed load, a missing entry or a false from init throws, so any object that finishes
// construction has a non-null entry; factory may still be null, which callers check.
class ClapBinary {
public:
    // handle is declared before entry and factory, so it is opened first; the body can then look
    // symbols up in it.
    explicit ClapBinary(const char* path) : handle(open(path)) {
        if (!handle) throw std::runtime_error(std::string("cannot load ") + path);
        // clap_entry is a data symbol (a struct of function pointers), not a function, so its
        // address is cast straight to the struct type.
        entry = static_cast<const clap_plugin_entry_t*>(symbol(handle, "clap_entry"));
        // The || short-circuits, so init is only called on an entry that exists; a false from init
        // is handled like a missing entry.
        if (!entry || !entry->init(path)) throw std::runtime_error("no clap_entry");
        factory = static_cast<const clap_plugin_factory_t*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
    }
    // deinit must run before the module is unloaded, because the entry's code lives inside it.
    ~ClapBinary() {
        if (entry) entry->deinit();
        close(handle);
    }
    // A copy would call deinit and unload the module a second time.
    ClapBinary(const ClapBinary&) = delete;
    ClapBinary& operator=(const ClapBinary&) = delete;

#ifdef _WIN32
    static void* open(const char* path) { return reinterpret_cast<void*>(LoadLibraryA(path)); }
    static void* symbol(void* module, const char* name) {
        return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
    }
    static void close(void* module) { FreeLibrary(static_cast<HMODULE>(module)); }
#else
    // RTLD_NOW resolves every symbol at load, so unresolved ones fail here rather than during a
    // test; RTLD_LOCAL keeps the plug-in's symbols out of the global namespace.
    static void* open(const char* path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }
    static void* symbol(void* module, const char* name) { return dlsym(module, name); }
    static void close(void* module) { dlclose(module); }
#endif

    // Opaque module handle: an HMODULE on Windows, a dlopen handle elsewhere.
    void* handle;
    const clap_plugin_entry_t* entry = nullptr;
    const clap_plugin_factory_t* factory = nullptr;
};

// The host's side of one instance.
class ClapHost {
public:
    // Every callback is a capture-less lambda, turned into a plain function pointer, that finds
    // this object again through host_data. The object must therefore stay at one address for as
    // long as a plug-in holds &host, which is why copying is deleted.
    ClapHost() {
        host.host_data = this;
        // Only the parameter and tail extensions are offered; any other id gets null, which tells
        // the plug-in that the host lacks it.
        host.get_extension = [](const clap_host_t* h, const char* id) -> const void* {
            auto* self = static_cast<ClapHost*>(h->host_data);
            if (std::strcmp(id, CLAP_EXT_PARAMS) == 0) return &self->params;
            if (std::strcmp(id, kClapExtTail) == 0) return &self->tail;
            return nullptr;
        };
        // Each rescan request adds one to rescans, whatever the flags; tests read the count after
        // a state load.
        params.rescan = [](const clap_host_t* h, clap_param_rescan_flags) {
            ++static_cast<ClapHost*>(h->host_data)->rescans;
        };
        // clear and request_flush are accepted and do nothing.
        params.clear = [](const clap_host_t*, clap_id, clap_param_clear_flags) {};
        params.request_flush = [](const clap_host_t*) {};
        tail.changed = [](const clap_host_t* h) { ++static_cast<ClapHost*>(h->host_data)->tailChanges; };
    }
    ClapHost(const ClapHost&) = delete;
    ClapHost& operator=(const ClapHost&) = delete;

    // Fields follow clap_host_t order: version, host_data (set in the constructor), name, vendor,
    // url, version text, get_extension (set in the constructor), then request_restart,
    // request_process and request_callback as no-ops.
    clap_host_t host{CLAP_VERSION_INIT, nullptr, "kelvorn tests", "", "", "1", nullptr,
                     [](const clap_host_t*) {}, [](const clap_host_t*) {}, [](const clap_host_t*) {}};
    // Zeroed here and filled in the constructor; get_extension hands out a pointer into this
    // object.
    clap_host_params_t params{};
    ClapHostTail tail{};
    int rescans = 0;
    int tailChanges = 0;
};

// A list of parameter-value events, as the host hands them in.
class EventList {
public:
    // Appends one core-space param-value event at frame offset `time` of the block. The header
    // size is the whole event's size and its flags are 0.
    void add(std::uint32_t time, clap_id id, double value) {
        clap_event_param_value_t e{};
        e.header = {sizeof e, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
        e.param_id = id;
        // -1 in note_id, port, channel and key is CLAP's wildcard: the value applies to the whole
        // parameter, not to one note.
        e.note_id = -1;
        e.port_index = e.channel = e.key = -1;
        e.value = value;
        events.push_back(e);
    }
    void clear() { events.clear(); }
    // ctx is set to this on every call, so the returned pointer is good only while this list lives
    // at this address. size and get read events at the moment of the call, so events added after
    // input() is called are still seen.
    const clap_input_events_t* input() {
        in.ctx = this;
        in.size = [](const clap_input_events_t* l) {
            return static_cast<std::uint32_t>(static_cast<EventList*>(l->ctx)->events.size());
        };
        in.get = [](const clap_input_events_t* l, std::uint32_t i) -> const clap_event_header_t* {
            // Hands back the header stored inside the event, so a plug-in that casts by type
            // reaches the full param-value event.
            return &static_cast<EventList*>(l->ctx)->events[i].header;
        };
        return &in;
    }
    // Kept in the order added; callers here add events in frame order, as CLAP expects.
    std::vector<clap_event_param_value_t> events;

private:
    clap_input_events_t in{};
};

// Events the plug-in sends the host.
class OutputEvents {
public:
    // Bound to this in the same way as EventList::input.
    const clap_output_events_t* output() {
        out.ctx = this;
        // Only param-value events are copied into values; every other type is accepted and
        // dropped. The result is always true, so the plug-in never sees a full queue.
        out.try_push = [](const clap_output_events_t* l, const clap_event_header_t* e) {
            if (e->type == CLAP_EVENT_PARAM_VALUE)
                static_cast<OutputEvents*>(l->ctx)->values.push_back(
                    *reinterpret_cast<const clap_event_param_value_t*>(e));
            return true;
        };
        return &out;
    }
    // In push order; tests index it to match parameter order.
    std::vector<clap_event_param_value_t> values;

private:
    clap_output_events_t out{};
};

// One instance, created, initialized and activated.
class ClapInstance {
public:
    // Creates the factory's first plug-in, by the id of descriptor 0, with this instance's own
    // host, then runs init, queries the three extensions and activates at `rate`. An extension the
    // plug-in does not offer leaves its pointer null.
    ClapInstance(const ClapBinary& binary, double rate = 48000.0) {
        // host is a member, already constructed when the body runs, and the instance cannot be
        // copied, so &host.host stays valid for the plug-in's whole life.
        plugin = binary.factory->create_plugin(binary.factory, &host.host, binary.factory->get_plugin_descriptor(binary.factory, 0)->id);
        // CLAP requires a successful init before extensions are queried or the plug-in is
        // activated.
        if (!plugin || !plugin->init(plugin)) throw std::runtime_error("no instance");
        params = static_cast<const clap_plugin_params_t*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
        state = static_cast<const clap_plugin_state_t*>(plugin->get_extension(plugin, CLAP_EXT_STATE));
        tail = static_cast<const ClapPluginTail*>(plugin->get_extension(plugin, kClapExtTail));
        activate(rate);
    }
    // An active plug-in is deactivated before destroy, since CLAP does not allow destroying an
    // active one.
    ~ClapInstance() {
        if (active) plugin->deactivate(plugin);
        plugin->destroy(plugin);
    }
    ClapInstance(const ClapInstance&) = delete;
    ClapInstance& operator=(const ClapInstance&) = delete;

    // Arguments: the sample rate, then 1 and 8192 as the smallest and largest frame counts per
    // process call. Processing is started at once, so process can be called straight away.
    void activate(double rate) {
        plugin->activate(plugin, rate, 1, 8192);
        plugin->start_processing(plugin);
        active = true;
    }
    // Processing is stopped before deactivation, the order CLAP requires.
    void deactivate() {
        plugin->stop_processing(plugin);
        plugin->deactivate(plugin);
        active = false;
    }
    // One process call on the given channel pointers (any may be null).
    clap_process_status process(const float* inL, const float* inR, float* outL, float* outR, std::uint32_t frames,
                                EventList* events = nullptr, OutputEvents* sent = nullptr) {
        // The buffer fields take non-const float**, so const is cast away from the inputs to fit.
        float* inputs[2] = {const_cast<float*>(inL), const_cast<float*>(inR)};
        float* outputs[2] = {outL, outR};
        // Fields: data32, no data64, 2 channels, latency 0, and a constant mask of 0, so no
        // channel is flagged as constant.
        clap_audio_buffer_t in{inputs, nullptr, 2, 0, 0};
        clap_audio_buffer_t out{outputs, nullptr, 2, 0, 0};
        EventList none;
        OutputEvents dropped;
        clap_process_t p{};
        // -1 tells the plug-in that no steady sample counter is kept; transport stays null from
        // the zeroing.
        p.steady_time = -1;
        p.frames_count = frames;
        p.audio_inputs = &in;
        p.audio_outputs = &out;
        p.audio_inputs_count = 1;
        p.audio_outputs_count = 1;
        p.in_events = (events ? events : &none)->input();
        p.out_events = (sent ? sent : &dropped)->output();
        return plugin->process(plugin, &p);
    }
    // Sends one value at frame 0 through params->flush, outside process, and discards whatever the
    // plug-in sends back, as a host does when a knob moves while audio is stopped.
    void set(clap_id id, double value) {
        EventList e;
        e.add(0, id, value);
        OutputEvents out;
        params->flush(plugin, e.input(), out.output());
    }
    // v starts at -1, and get_value's result is not checked: a call that fails without writing v
    // reads as -1.
    double value(clap_id id) const {
        double v = -1.0;
        params->get_value(plugin, id, &v);
        return v;
    }

    // Declared first, so it is constructed before the constructor creates the plug-in and
    // destroyed only after the destructor has called destroy.
    ClapHost host;
    const clap_plugin_t* plugin = nullptr;
    const clap_plugin_params_t* params = nullptr;
    const clap_plugin_state_t* state = nullptr;
    const ClapPluginTail* tail = nullptr;
    bool active = false;
};

// A byte stream in memory, both ways, that may hand over fewer bytes per
// call than asked, as hosts may.
class ClapStream {
public:
    // step caps the bytes moved per read or write. The default of 1 << 20 lets most calls move
    // everything; a small step such as 7 makes the plug-in loop over partial transfers.
    explicit ClapStream(std::size_t step = 1 << 20) : step(step) {
        out.ctx = this;
        // Appends at most step bytes and returns how many; a write never fails.
        out.write = [](const clap_ostream_t* s, const void* data, std::uint64_t size) -> std::int64_t {
            auto* self = static_cast<ClapStream*>(s->ctx);
            const auto n = std::min<std::uint64_t>(size, self->step);
            const auto* b = static_cast<const unsigned char*>(data);
            self->bytes.insert(self->bytes.end(), b, b + n);
            return static_cast<std::int64_t>(n);
        };
        in.ctx = this;
        in.read = [](const clap_istream_t* s, void* data, std::uint64_t size) -> std::int64_t {
            auto* self = static_cast<ClapStream*>(s->ctx);
            // The three-way min stops a read at step bytes and at the end of the data. Once at
            // reaches bytes.size() a read returns 0, which a reader takes as end of stream.
            const auto n = std::min<std::uint64_t>({size, self->step, self->bytes.size() - self->at});
            if (n > 0) std::memcpy(data, self->bytes.data() + self->at, n);  // (an empty stream has no data)
            self->at += n;
            return static_cast<std::int64_t>(n);
        };
    }
    std::vector<unsigned char> bytes;
    // Read cursor. Writes append at the end no matter where it stands, so one object can be saved
    // into and then loaded from, starting at 0.
    std::size_t at = 0;
    std::size_t step;
    // Handed to state save and load; ctx points to this, so the stream must not move while they
    // use it.
    clap_ostream_t out{};
    clap_istream_t in{};
};
