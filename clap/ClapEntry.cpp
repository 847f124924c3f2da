// SPDX-License-Identifier: ISC
// The CLAP binary's one export, clap_entry: the plug-in factory with the
// effect's descriptor, and the C entries of the plug-in and its extensions
// (audio ports, parameters, state, latency, tail), which turn the host's
// calls into calls of a ClapPlugin. The entries run on the threads
// ClapPlugin.h names.
#include <clap/entry.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/latency.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/plugin-factory.h>

#include <cstring>
#include <new>

#include "ClapIdentity.h"
#include "ClapParameters.h"
#include "ClapPlugin.h"
#include "ClapTail.h"
#include "KelvornVersion.h"
#include "ProductIdentity.h"

namespace {

// Every entry reaches its ClapPlugin through plugin_data, which createPlugin sets, so the pointer
// is valid only from creation until destroy.
ClapPlugin& self(const clap_plugin_t* plugin) { return *static_cast<ClapPlugin*>(plugin->plugin_data); }

// ---- Audio ports: one stereo input and one stereo output, in place ----

std::uint32_t portCount(const clap_plugin_t*, bool) { return 1; }

// Both directions have just the port at index 0, and a null record is refused. The record is
// zeroed first so fields not set here read as 0. in_place_pair 0 pairs each port with the opposite
// direction's port id 0, so the host may hand the same buffers for input and output.
bool portInfo(const clap_plugin_t*, std::uint32_t index, bool isInput, clap_audio_port_info_t* info) {
    if (index != 0 || info == nullptr) return false;
    *info = {};
    info->id = 0;
    std::strcpy(info->name, isInput ? "Input" : "Output");
    info->flags = CLAP_AUDIO_PORT_IS_MAIN;
    info->channel_count = 2;
    info->port_type = CLAP_PORT_STEREO;
    info->in_place_pair = 0;
    return true;
}

// The initializer is positional, so the order must follow clap_plugin_audio_ports_t's fields:
// count, then get.
const clap_plugin_audio_ports_t kAudioPorts = {portCount, portInfo};

// ---- Parameters ----

std::uint32_t paramCount(const clap_plugin_t*) { return clap_params::kCount; }

bool paramInfo(const clap_plugin_t*, std::uint32_t index, clap_param_info_t* info) {
    // The record's fields and the refusal of positions past the last both come from
    // clap_params::describe.
    return info != nullptr && clap_params::describe(index, *info);
}

bool paramValue(const clap_plugin_t* plugin, clap_id id, double* value) {
    // The value is read from the instance, so it reflects events already applied by process or
    // flush.
    return value != nullptr && self(plugin).value(id, *value);
}

bool valueToText(const clap_plugin_t* plugin, clap_id id, double value, char* display, std::uint32_t size) {
    // Time texts depend on the rate stored at activate (44100 before any activation), so the same
    // value can read differently at another sample rate.
    return clap_params::writeText(id, value, self(plugin).textSampleRate(), display, size);
}

bool textToValue(const clap_plugin_t* plugin, clap_id id, const char* display, double* value) {
    // *value is written only when the text parses, so a failed reading leaves the host's variable
    // untouched.
    if (value == nullptr) return false;
    const auto read = clap_params::readText(id, display, self(plugin).textSampleRate());
    if (!read) return false;
    *value = *read;
    return true;
}

void paramFlush(const clap_plugin_t* plugin, const clap_input_events_t* in, const clap_output_events_t* out) {
    self(plugin).flush(in, out);
}

const clap_plugin_params_t kParams = {paramCount, paramInfo, paramValue, valueToText, textToValue, paramFlush};

// ---- State, latency, tail ----

bool stateSave(const clap_plugin_t* plugin, const clap_ostream_t* stream) {
    // A missing stream or write function is refused before the plug-in is reached; save itself
    // loops until all bytes are written.
    return stream != nullptr && stream->write != nullptr && self(plugin).save(*stream);
}
bool stateLoad(const clap_plugin_t* plugin, const clap_istream_t* stream) {
    return stream != nullptr && stream->read != nullptr && self(plugin).load(*stream);
}
const clap_plugin_state_t kState = {stateSave, stateLoad};

// The latency reported is 0 frames, so hosts apply no delay compensation.
std::uint32_t latency(const clap_plugin_t*) { return 0; }
const clap_plugin_latency_t kLatency = {latency};

// The tail comes from the core, and the core's endless tail is mapped to the CLAP endless value.
std::uint32_t tail(const clap_plugin_t* plugin) { return self(plugin).tail(); }
const ClapPluginTail kTail = {tail};

// ---- The plug-in ----

bool init(const clap_plugin_t* plugin) {
    // The host's extensions are looked up here, because they must not be looked up during
    // construction.
    self(plugin).init();
    return true;
}
void destroy(const clap_plugin_t* plugin) {
    // Both the instance and the clap_plugin_t were allocated with new in createPlugin. The
    // instance goes first, while plugin_data is still readable.
    delete &self(plugin);
    delete plugin;
}
// The minimum and maximum frame counts are ignored because nothing is sized by them. The sample
// rate resets the core and refreshes the tail that was last reported.
bool activate(const clap_plugin_t* plugin, double sampleRate, std::uint32_t, std::uint32_t) {
    self(plugin).activate(sampleRate);
    return true;
}
void deactivate(const clap_plugin_t* plugin) { self(plugin).deactivate(); }
bool startProcessing(const clap_plugin_t*) { return true; }
void stopProcessing(const clap_plugin_t*) {}
void reset(const clap_plugin_t* plugin) { self(plugin).reset(); }
clap_process_status process(const clap_plugin_t* plugin, const clap_process_t* p) {
    return p == nullptr ? CLAP_PROCESS_ERROR : self(plugin).process(*p);
}
// An unknown or null id gives null, which tells the host the extension is not offered.
const void* extension(const clap_plugin_t*, const char* id) {
    if (id == nullptr) return nullptr;
    if (std::strcmp(id, CLAP_EXT_AUDIO_PORTS) == 0) return &kAudioPorts;
    if (std::strcmp(id, CLAP_EXT_PARAMS) == 0) return &kParams;
    if (std::strcmp(id, CLAP_EXT_STATE) == 0) return &kState;
    if (std::strcmp(id, CLAP_EXT_LATENCY) == 0) return &kLatency;
    if (std::strcmp(id, kClapExtTail) == 0) return &kTail;
    return nullptr;
}
void onMainThread(const clap_plugin_t*) {}

// ---- The factory ----

const char* const kFeatures[] = {CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, CLAP_PLUGIN_FEATURE_DELAY,
                                 CLAP_PLUGIN_FEATURE_PITCH_SHIFTER, CLAP_PLUGIN_FEATURE_STEREO, nullptr};

// This aggregate is positional: version, id, name, vendor, then the three URLs (left empty),
// version, description and the null-terminated feature list.
const clap_plugin_descriptor_t kDescriptor = {
    CLAP_VERSION_INIT,
    kelvorn::kClapId,
    kelvorn::kEffectName,
    kelvorn::kVendorName,
    "",
    "",
    "",
    KELVORN_VERSION,
    "Two walls reflect the sound back: delays, gains, pitch shift and stereo placement",
    const_cast<const char**>(kFeatures),
};

std::uint32_t pluginCount(const clap_plugin_factory_t*) { return 1; }

const clap_plugin_descriptor_t* pluginDescriptor(const clap_plugin_factory_t*, std::uint32_t index) {
    return index == 0 ? &kDescriptor : nullptr;
}

const clap_plugin_t* createPlugin(const clap_plugin_factory_t*, const clap_host_t* host, const char* id) {
    // A request is refused for a null host, for any id but this plug-in's, and for a host whose
    // CLAP version is incompatible.
    if (host == nullptr || id == nullptr || std::strcmp(id, kelvorn::kClapId) != 0) return nullptr;
    if (!clap_version_is_compatible(host->clap_version)) return nullptr;
    try {
        auto* instance = new ClapPlugin(host);
        // These fields follow clap_plugin_t's order: descriptor, plugin_data, init, destroy,
        // activate, deactivate, start/stop processing, reset, process, get_extension,
        // on_main_thread.
        return new clap_plugin_t{&kDescriptor, instance, init,  destroy, activate,  deactivate,   startProcessing,
                                 stopProcessing, reset,   process, extension, onMainThread};
    } catch (const std::bad_alloc&) {
        return nullptr;  // (the instance, if made, leaks only when the small record cannot be)
    }
}

const clap_plugin_factory_t kFactory = {pluginCount, pluginDescriptor, createPlugin};

bool entryInit(const char*) { return true; }
void entryDeinit() {}
const void* getFactory(const char* id) {
    // Only the plug-in factory is offered; any other factory id gives null.
    return id != nullptr && std::strcmp(id, CLAP_PLUGIN_FACTORY_ID) == 0 ? &kFactory : nullptr;
}

}  // namespace

// This is the single exported symbol the host looks up. The init path it is given is ignored.
extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry = {CLAP_VERSION_INIT, entryInit, entryDeinit, getFactory};
