// SPDX-License-Identifier: ISC
#include "Vst3Plugin.h"

#include <algorithm>
#include <cmath>

#include "ProgramTable.h"
#include "Utf16Text.h"
#include "Vst3Parameters.h"
#include "Vst3Stream.h"

using namespace kelvorn;
using namespace kelvorn::vst3;

Vst3Plugin::~Vst3Plugin() {
    if (handler) v3_cpp_obj_unref(handler);
}

// ---- Component ----

std::int32_t Vst3Plugin::busCount(std::int32_t mediaType, std::int32_t direction) const {
    const bool known = direction == V3_INPUT || direction == V3_OUTPUT;
    return mediaType == V3_AUDIO && known ? 1 : 0;
}

v3_result Vst3Plugin::busInfo(std::int32_t mediaType, std::int32_t direction, std::int32_t index,
                              v3_bus_info& info) const {
    if (index != 0 || busCount(mediaType, direction) == 0) return V3_INVALID_ARG;
    info = v3_bus_info{};
    info.media_type = V3_AUDIO;
    info.direction = direction;
    info.channel_count = 2;
    writeUtf16(info.bus_name, 128, direction == V3_INPUT ? "Input" : "Output");
    info.bus_type = V3_MAIN;
    info.flags = V3_DEFAULT_ACTIVE;
    return V3_OK;
}

v3_result Vst3Plugin::activateBus(std::int32_t mediaType, std::int32_t direction, std::int32_t index) const {
    return index == 0 && busCount(mediaType, direction) == 1 ? V3_OK : V3_INVALID_ARG;
}

// Switched on, the effect starts from the processing state of a new instance.
v3_result Vst3Plugin::setActive(bool active) {
    if (active) core.reset();
    return V3_OK;
}

// Malformed bytes change nothing.
v3_result Vst3Plugin::setState(v3_bstream** stream) {
    const auto settings = readSettingsFrom(stream);
    if (!settings) return V3_INVALID_ARG;
    core.restore(*settings);
    // A single-component host may not hand the state to the controller too.
    showSettings(*settings);
    return V3_OK;
}

v3_result Vst3Plugin::getState(v3_bstream** stream) const {
    return writeSettingsTo(stream, core.settings()) ? V3_OK : V3_INTERNAL_ERR;
}

// ---- Audio processor ----

namespace {
constexpr v3_speaker_arrangement kStereo = V3_SPEAKER_L | V3_SPEAKER_R;
}

v3_result Vst3Plugin::setArrangements(const v3_speaker_arrangement* inputs, std::int32_t numInputs,
                                      const v3_speaker_arrangement* outputs, std::int32_t numOutputs) {
    const bool stereo = numInputs == 1 && numOutputs == 1 && inputs && outputs && inputs[0] == kStereo &&
                        outputs[0] == kStereo;
    return stereo ? V3_OK : V3_FALSE;
}

v3_result Vst3Plugin::arrangement(std::int32_t direction, std::int32_t index, v3_speaker_arrangement* out) {
    if (!out || index != 0 || (direction != V3_INPUT && direction != V3_OUTPUT)) return V3_INVALID_ARG;
    *out = kStereo;
    return V3_OK;
}

v3_result Vst3Plugin::canProcessSampleSize(std::int32_t size) { return size == V3_SAMPLE_32 ? V3_OK : V3_FALSE; }

v3_result Vst3Plugin::setupProcessing(const v3_process_setup* setup) {
    if (!setup || setup->symbolic_sample_size != V3_SAMPLE_32) return V3_INVALID_ARG;
    const auto rate = static_cast<float>(setup->sample_rate);
    core.setSampleRate(rate);
    sampleRate.store(rate, std::memory_order_relaxed);
    return V3_OK;
}

std::uint32_t Vst3Plugin::tailSamples() const {
    const std::int32_t tail = core.tailFrames();
    return tail == KelvornCore::kEndlessTail ? kInfiniteTail : static_cast<std::uint32_t>(tail);
}

namespace {

// Channel `channel` of the first bus, or null where the host has none.
template <typename Pointer>
Pointer channelOf(const v3_audio_bus_buffers* buses, std::int32_t count, std::int32_t channel) {
    if (!buses || count < 1 || buses[0].num_channels <= channel || !buses[0].channel_buffers_32) return nullptr;
    return buses[0].channel_buffers_32[channel];
}

}  // namespace

v3_result Vst3Plugin::process(v3_process_data* data) {
    if (!data) return V3_INVALID_ARG;
    if (applyChanges(data->input_params)) reportValues(data->output_params);
    if (data->nframes <= 0) return V3_OK;
    if (data->symbolic_sample_size != V3_SAMPLE_32) return V3_INVALID_ARG;
    const auto* inLeft = channelOf<const float*>(data->inputs, data->num_input_buses, 0);
    const auto* inRight = channelOf<const float*>(data->inputs, data->num_input_buses, 1);
    auto* outLeft = channelOf<float*>(data->outputs, data->num_output_buses, 0);
    auto* outRight = channelOf<float*>(data->outputs, data->num_output_buses, 1);
    buffers.process(core, inLeft, inRight, outLeft, outRight, static_cast<std::uint32_t>(std::max(data->nframes, 0)));
    if (data->outputs && data->num_output_buses > 0) data->outputs[0].channel_silence_bitset = 0;
    return V3_OK;
}

// Each queue's last point takes effect at the start of the block: the effect
// smooths every move itself (MotionTimes.h), so points inside a block are not
// needed to move smoothly. The program change comes first, so that changes
// of other parameters in the same block apply to the new program.
bool Vst3Plugin::applyChanges(v3_param_changes** changes) {
    if (!changes || !*changes) return false;
    bool programLoaded = false;
    const std::int32_t count = v3_cpp_obj(changes)->get_param_count(changes);
    for (int pass = 0; pass < 2; ++pass) {
        for (std::int32_t q = 0; q < count; ++q) {
            v3_param_value_queue** queue = v3_cpp_obj(changes)->get_param_data(changes, q);
            if (!queue || !*queue) continue;
            const v3_param_id id = v3_cpp_obj(queue)->get_param_id(queue);
            if ((id == kProgramId) != (pass == 0)) continue;
            const std::int32_t points = v3_cpp_obj(queue)->get_point_count(queue);
            std::int32_t offset = 0;
            double value = 0.0;
            if (points > 0 && v3_cpp_obj(queue)->get_point(queue, points - 1, &offset, &value) == V3_OK) {
                applyChange(id, value);
                programLoaded = programLoaded || id == kProgramId;
            }
        }
    }
    return programLoaded;
}

// A program the host chose reaches the processor as a change of the program
// selector; the values it brings are told back the way a processor tells
// its host of changes, as output parameter changes (no call into the host
// from here, which would wait on the host's own locks).
void Vst3Plugin::reportValues(v3_param_changes** changes) const {
    if (!changes || !*changes) return;
    for (std::int32_t i = 0; i < kNumParams; ++i) {
        v3_param_id id = static_cast<v3_param_id>(i);
        std::int32_t index = 0;
        v3_param_value_queue** queue = v3_cpp_obj(changes)->add_param_data(changes, &id, &index);
        if (!queue || !*queue) continue;
        std::int32_t point = 0;
        v3_cpp_obj(queue)->add_point(queue, 0, core.getParameter(i), &point);
    }
}

// A value beyond 0..1 counts as the nearer end; one that is not a number
// changes nothing.
void Vst3Plugin::applyChange(v3_param_id id, double value) {
    if (std::isnan(value)) return;
    value = std::clamp(value, 0.0, 1.0);
    if (id == kBypassId) {
        core.setEnabled(!(value >= 0.5));
    } else if (id == kProgramId) {
        core.loadNamedProgram(programOf(value));
    } else if (isParameterIndex(static_cast<std::int32_t>(id))) {
        core.setParameter(static_cast<std::int32_t>(id), static_cast<float>(value));
    }
}
