// SPDX-License-Identifier: ISC
#include "ClapPlugin.h"

#include <clap/ext/params.h>

#include <algorithm>
#include <cmath>

#include "ClapIdentity.h"
#include "ProgramTable.h"
#include "SavedState.h"

using namespace kelvorn;

ClapPlugin::ClapPlugin(const clap_host_t* host) : host(host) {}

void ClapPlugin::init() {
    if (host == nullptr || host->get_extension == nullptr) return;
    hostTail = static_cast<const ClapHostTail*>(host->get_extension(host, kClapExtTail));
    hostParams = host->get_extension(host, CLAP_EXT_PARAMS);
}

void ClapPlugin::activate(double sampleRate) {
    const auto r = static_cast<float>(sampleRate);
    rate.store(r, std::memory_order_relaxed);
    core.setSampleRate(r);
    core.reset();
    reportedTail = tail();
    active = true;
}

std::uint32_t ClapPlugin::tail() const {
    const std::int32_t frames = core.tailFrames();
    return frames == KelvornCore::kEndlessTail ? kClapEndlessTail : static_cast<std::uint32_t>(frames);
}

bool ClapPlugin::value(std::uint32_t id, double& out) const {
    if (id < static_cast<std::uint32_t>(kNumParams)) out = core.getParameter(static_cast<std::int32_t>(id));
    else if (id == kClapBypassId) out = core.isEnabled() ? 0.0 : 1.0;
    else if (id == kClapProgramId) out = std::min(core.getProgram(), kNumNamedPrograms - 1);
    else return false;
    return true;
}

void ClapPlugin::reportValues(const clap_output_events_t* out) const {
    if (out == nullptr || out->try_push == nullptr) return;
    for (std::int32_t i = 0; i < kNumParams; ++i) {
        clap_event_param_value_t event{};
        event.header = {sizeof event, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
        event.param_id = static_cast<clap_id>(i);
        event.note_id = -1;
        event.port_index = event.channel = event.key = -1;
        event.value = core.getParameter(i);
        out->try_push(out, &event.header);
    }
}

// A value outside a parameter's range lands on its nearer end; one that is
// no number changes nothing, so what the host reads back (and the state
// keeps) always lies within the range the host was told.
void ClapPlugin::applyValue(const clap_event_param_value_t& event, const clap_output_events_t* out) {
    const std::uint32_t id = event.param_id;
    if (std::isnan(event.value)) return;
    if (id < static_cast<std::uint32_t>(kNumParams)) {
        core.setParameter(static_cast<std::int32_t>(id), static_cast<float>(std::clamp(event.value, 0.0, 1.0)));
    } else if (id == kClapBypassId) {
        core.setEnabled(event.value < 0.5);
    } else if (id == kClapProgramId && event.value >= 0.0 && event.value <= kNumNamedPrograms - 1) {
        core.loadNamedProgram(static_cast<std::int32_t>(event.value + 0.5));
        reportValues(out);
    }
}

std::uint32_t ClapPlugin::applyEvents(const clap_input_events_t* in, std::uint32_t next, std::uint32_t count,
                                      std::uint32_t until, const clap_output_events_t* out) {
    for (; next < count; ++next) {
        const clap_event_header_t* header = in->get(in, next);
        if (header == nullptr) continue;
        if (header->time > until) break;
        if (header->space_id == CLAP_CORE_EVENT_SPACE_ID && header->type == CLAP_EVENT_PARAM_VALUE &&
            header->size >= sizeof(clap_event_param_value_t))
            applyValue(*reinterpret_cast<const clap_event_param_value_t*>(header), out);
    }
    return next;
}

void ClapPlugin::flush(const clap_input_events_t* in, const clap_output_events_t* out) {
    if (in == nullptr || in->size == nullptr || in->get == nullptr) return;
    applyEvents(in, 0, in->size(in), UINT32_MAX, out);
    // Active, the host flushes on the audio thread, where the tail's change
    // may be told; inactive, it reads the tail again when it activates.
    if (active) noteTailChange();
}

void ClapPlugin::noteTailChange() {
    const std::uint32_t now = tail();
    if (now == reportedTail) return;
    reportedTail = now;
    if (hostTail != nullptr && hostTail->changed != nullptr) hostTail->changed(host);
}

namespace {

// Channel `c` of a bus, or null when the host gives none.
float* channel(const clap_audio_buffer_t* buses, std::uint32_t count, std::uint32_t c) {
    if (buses == nullptr || count == 0 || buses[0].data32 == nullptr || buses[0].channel_count <= c) return nullptr;
    return buses[0].data32[c];
}

}  // namespace

// Each parameter event takes effect at its own frame: the block is cut
// there, and the core's output does not depend on where a block is cut.
clap_process_status ClapPlugin::process(const clap_process_t& p) {
    const clap_input_events_t* in = p.in_events;
    const bool events = in != nullptr && in->size != nullptr && in->get != nullptr;
    const std::uint32_t count = events ? in->size(in) : 0;
    const float* inL = channel(p.audio_inputs, p.audio_inputs_count, 0);
    const float* inR = channel(p.audio_inputs, p.audio_inputs_count, 1);
    float* outL = channel(p.audio_outputs, p.audio_outputs_count, 0);
    float* outR = channel(p.audio_outputs, p.audio_outputs_count, 1);
    std::uint32_t next = 0;
    std::uint32_t done = 0;
    while (done < p.frames_count) {
        next = applyEvents(in, next, count, done, p.out_events);
        std::uint32_t end = p.frames_count;
        if (next < count) end = std::min(end, std::max(done + 1, in->get(in, next)->time));
        auto at = [done](auto* buffer) { return buffer ? buffer + done : nullptr; };
        buffers.process(core, at(inL), at(inR), at(outL), at(outR), end - done);
        done = end;
    }
    applyEvents(in, next, count, UINT32_MAX, p.out_events);  // events at or past the end
    noteTailChange();
    return CLAP_PROCESS_CONTINUE;
}

bool ClapPlugin::save(const clap_ostream_t& stream) const {
    const SavedStateBytes bytes = saveSettings(core.settings());
    std::size_t written = 0;
    while (written < bytes.size()) {
        const std::int64_t n = stream.write(&stream, bytes.data() + written, bytes.size() - written);
        if (n <= 0) return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

namespace {

// Whether every value lies within 0..1, the range the host was told (which
// is all the plug-in keeps, so all it saves).
bool withinRange(const SavedSettings& settings) {
    return std::all_of(settings.values.begin(), settings.values.end(), [](float v) { return v >= 0.0f && v <= 1.0f; });
}

}  // namespace

bool ClapPlugin::load(const clap_istream_t& stream) {
    SavedStateBytes bytes{};
    std::size_t got = 0;
    while (got < bytes.size()) {
        const std::int64_t n = stream.read(&stream, bytes.data() + got, bytes.size() - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    const auto settings = readSettings(bytes.data(), got);
    if (!settings || !withinRange(*settings)) return false;
    core.restore(*settings);
    const auto* params = static_cast<const clap_host_params_t*>(hostParams);
    if (params != nullptr && params->rescan != nullptr) params->rescan(host, CLAP_PARAM_RESCAN_VALUES);
    return true;
}
