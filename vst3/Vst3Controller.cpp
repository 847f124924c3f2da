// SPDX-License-Identifier: ISC
// Vst3Plugin's edit controller and unit information: the values the host
// shows, their infos and texts, the units and the program list.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "ProgramTable.h"
#include "Utf16Text.h"
#include "Vst3Parameters.h"
#include "Vst3Plugin.h"
#include "Vst3Stream.h"

using namespace kelvorn;
using namespace kelvorn::vst3;

namespace {
constexpr std::int32_t kBypassSlot = kNumParams;
constexpr std::int32_t kProgramSlot = kNumParams + 1;
constexpr std::int32_t kTextCapacity = 128;
}  // namespace

void Vst3Plugin::showSettings(const SavedSettings& settings) {
    for (std::int32_t i = 0; i < kNumParams; ++i) shown[i] = settings.values[i];
    shown[kBypassSlot] = settings.enabled ? 0.0 : 1.0;
    shown[kProgramSlot] = selectorValue(settings.program);
}

v3_result Vst3Plugin::setComponentState(v3_bstream** stream) {
    const auto settings = readSettingsFrom(stream);
    if (!settings) return V3_INVALID_ARG;
    showSettings(*settings);
    return V3_OK;
}

v3_result Vst3Plugin::parameterInfo(std::int32_t index, v3_param_info* info) const {
    if (!info || index < 0 || index >= kNumHostParameters) return V3_INVALID_ARG;
    describe(index, *info);
    return V3_OK;
}

v3_result Vst3Plugin::stringForValue(v3_param_id id, double value, std::int16_t* text) const {
    if (!text) return V3_INVALID_ARG;
    return writeTextOf(id, value, sampleRate.load(std::memory_order_relaxed), text) ? V3_OK : V3_INVALID_ARG;
}

v3_result Vst3Plugin::valueForString(v3_param_id id, const std::int16_t* text, double* value) const {
    if (!text || !value) return V3_INVALID_ARG;
    char ascii[kTextCapacity];
    const std::size_t length = readAscii(text, ascii, sizeof ascii);
    const auto read = valueOf(id, std::string_view(ascii, length), sampleRate.load(std::memory_order_relaxed));
    if (!read) return V3_FALSE;
    *value = *read;
    return V3_OK;
}

double Vst3Plugin::parameterNormalized(v3_param_id id) const {
    const std::int32_t slot = slotOf(id);
    return slot < 0 ? 0.0 : shown[slot];
}

// A program chosen here shows the program's values at once; the processor
// loads the same program when the host hands it the change. The host asked
// for the change and reads the values back itself: telling it of them from
// inside its own call (restartComponent) deadlocks hosts that hold a lock
// around it (Ardour 7 does).
// A value beyond 0..1 shows as the nearer end; one that is not a number is
// refused and changes nothing.
v3_result Vst3Plugin::setParameterNormalized(v3_param_id id, double value) {
    const std::int32_t slot = slotOf(id);
    if (slot < 0 || std::isnan(value)) return V3_INVALID_ARG;
    value = std::clamp(value, 0.0, 1.0);
    shown[slot] = value;
    if (id != kProgramId) return V3_OK;
    const NamedProgram& program = kNamedPrograms[programOf(value)];
    std::copy(std::begin(program.values), std::end(program.values), shown);
    return V3_OK;
}

v3_result Vst3Plugin::setComponentHandler(v3_component_handler** newHandler) {
    if (newHandler == handler) return V3_OK;
    if (newHandler) v3_cpp_obj_ref(newHandler);
    if (handler) v3_cpp_obj_unref(handler);
    handler = newHandler;
    return V3_OK;
}

// ---- Unit information ----

v3_result Vst3Plugin::unitInfo(std::int32_t index, v3_unit_info* info) {
    if (!info || index < 0 || index >= static_cast<std::int32_t>(std::size(kGroups))) return V3_INVALID_ARG;
    *info = v3_unit_info{};
    info->id = index;  // the root, then the groups by their number
    info->parent_unit_id = index == kRootUnit ? kNoParentUnit : kRootUnit;
    info->program_list_id = index == kRootUnit ? kProgramListId : kNoProgramList;
    writeUtf16(info->name, kTextCapacity, index == kRootUnit ? "Root" : kGroups[index].name);
    return V3_OK;
}

v3_result Vst3Plugin::programListInfo(std::int32_t index, v3_program_list_info* info) {
    if (!info || index != 0) return V3_INVALID_ARG;
    *info = v3_program_list_info{};
    info->id = kProgramListId;
    writeUtf16(info->name, kTextCapacity, "Programs");
    info->programCount = kNumNamedPrograms;
    return V3_OK;
}

v3_result Vst3Plugin::programName(std::int32_t listId, std::int32_t program, std::int16_t* name) {
    if (!name || listId != kProgramListId || program < 0 || program >= kNumNamedPrograms) return V3_INVALID_ARG;
    writeUtf16(name, kTextCapacity, kNamedPrograms[program].name);
    return V3_OK;
}
