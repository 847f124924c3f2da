// SPDX-License-Identifier: ISC
// The interface tables a VST3 host calls through: one table per face of
// Vst3Plugin, each entry a function of the C interface that finds the
// object from the face it was called on and forwards to it.
#include <algorithm>
#include <iterator>

#include "Vst3Parameters.h"
#include "Vst3Plugin.h"

using namespace kelvorn;
using namespace kelvorn::vst3;

// self is the Face a host got from queryInterface: its table pointer comes first and owner
// follows. This cast is valid only for pointers to one of the four faces.
Vst3Plugin& ownerOf(void* face) { return *static_cast<Vst3Plugin::Face*>(face)->owner; }

namespace {

// ---- FUnknown, shared by every face ----
v3_result V3_API queryInterface(void* self, const v3_tuid iid, void** obj) {
    return ownerOf(self).queryInterface(iid, obj);
}
std::uint32_t V3_API addReference(void* self) { return ownerOf(self).ref(); }
std::uint32_t V3_API release(void* self) { return ownerOf(self).unref(); }
// Every table starts with this group, so any face answers query, ref and release for the one
// object and shares its single reference count.
constexpr v3_funknown kUnknown{queryInterface, addReference, release};

// ---- Plug-in base, shared by the component and the controller faces ----
// A single-component host may initialize both faces: nothing here needs the
// host's context.
v3_result V3_API initialize(void*, v3_funknown**) { return V3_OK; }
// Nothing is kept from initialize, so there is nothing to release.
v3_result V3_API terminate(void*) { return V3_OK; }

// ---- Component ----
v3_result V3_API controllerClassId(void*, v3_tuid id) {
    // The ID is zeroed so the host reads no leftover bytes alongside V3_NOT_IMPLEMENTED.
    std::fill_n(id, 16, std::uint8_t{0});
    return V3_NOT_IMPLEMENTED;  // the component is its own controller
}
v3_result V3_API setIoMode(void*, std::int32_t) { return V3_OK; }
std::int32_t V3_API busCount(void* self, std::int32_t type, std::int32_t direction) {
    return ownerOf(self).busCount(type, direction);
}
v3_result V3_API busInfo(void* self, std::int32_t type, std::int32_t direction, std::int32_t index, v3_bus_info* info) {
    // A null info is refused here, before busInfo dereferences it.
    if (!info) return V3_INVALID_ARG;
    return ownerOf(self).busInfo(type, direction, index, *info);
}
v3_result V3_API routingInfo(void*, v3_routing_info*, v3_routing_info*) { return V3_NOT_IMPLEMENTED; }
// The requested on/off state is dropped; only type, direction and index are passed on.
v3_result V3_API activateBus(void* self, std::int32_t type, std::int32_t direction, std::int32_t index, v3_bool) {
    return ownerOf(self).activateBus(type, direction, index);
}
// Any nonzero v3_bool counts as true.
v3_result V3_API setActive(void* self, v3_bool state) { return ownerOf(self).setActive(state != 0); }
v3_result V3_API setState(void* self, v3_bstream** stream) { return ownerOf(self).setState(stream); }
v3_result V3_API getState(void* self, v3_bstream** stream) { return ownerOf(self).getState(stream); }
constexpr v3_component_cpp kComponent{
    kUnknown,
    {initialize, terminate},
    {controllerClassId, setIoMode, busCount, busInfo, routingInfo, activateBus, setActive, setState, getState}};

// ---- Audio processor ----
v3_result V3_API setArrangements(void*, v3_speaker_arrangement* in, std::int32_t numIn, v3_speaker_arrangement* out,
                                 std::int32_t numOut) {
    // The arrangement calls are static members, so the face is not needed to find an object.
    return Vst3Plugin::setArrangements(in, numIn, out, numOut);
}
v3_result V3_API arrangement(void*, std::int32_t direction, std::int32_t index, v3_speaker_arrangement* out) {
    return Vst3Plugin::arrangement(direction, index, out);
}
v3_result V3_API canProcessSampleSize(void*, std::int32_t size) { return Vst3Plugin::canProcessSampleSize(size); }
// The processor reports zero samples of latency.
std::uint32_t V3_API latencySamples(void*) { return 0; }
v3_result V3_API setupProcessing(void* self, v3_process_setup* setup) { return ownerOf(self).setupProcessing(setup); }
// The start/stop signal is accepted and ignored.
v3_result V3_API setProcessing(void*, v3_bool) { return V3_OK; }
v3_result V3_API process(void* self, v3_process_data* data) { return ownerOf(self).process(data); }
std::uint32_t V3_API tailSamples(void* self) { return ownerOf(self).tailSamples(); }
constexpr v3_audio_processor_cpp kProcessor{
    kUnknown,
    {setArrangements, arrangement, canProcessSampleSize, latencySamples, setupProcessing, setProcessing, process,
     tailSamples}};

// ---- Edit controller ----
v3_result V3_API setComponentState(void* self, v3_bstream** stream) { return ownerOf(self).setComponentState(stream); }
v3_result V3_API setControllerState(void*, v3_bstream**) { return V3_OK; }  // it keeps nothing of its own
// Writes nothing to the stream, matching setControllerState, which reads nothing.
v3_result V3_API getControllerState(void*, v3_bstream**) { return V3_OK; }
// The effect's kNumParams parameters plus the bypass switch and the program selector.
std::int32_t V3_API parameterCount(void*) { return kNumHostParameters; }
v3_result V3_API parameterInfo(void* self, std::int32_t index, v3_param_info* info) {
    return ownerOf(self).parameterInfo(index, info);
}
v3_result V3_API stringForValue(void* self, v3_param_id id, double value, v3_str_128 text) {
    return ownerOf(self).stringForValue(id, value, text);
}
v3_result V3_API valueForString(void* self, v3_param_id id, std::int16_t* text, double* value) {
    return ownerOf(self).valueForString(id, text, value);
}
// The conversions depend only on the ID and the value, so no object is looked up.
double V3_API plainValue(void*, v3_param_id id, double value) { return toPlain(id, value); }
double V3_API normalizedValue(void*, v3_param_id id, double plain) { return toNormalized(id, plain); }
double V3_API parameterNormalized(void* self, v3_param_id id) { return ownerOf(self).parameterNormalized(id); }
v3_result V3_API setParameterNormalized(void* self, v3_param_id id, double value) {
    return ownerOf(self).setParameterNormalized(id, value);
}
v3_result V3_API setComponentHandler(void* self, v3_component_handler** handler) {
    return ownerOf(self).setComponentHandler(handler);
}
// There is no editor, so every view request gets null.
v3_plugin_view** V3_API createView(void*, const char*) { return nullptr; }
constexpr v3_edit_controller_cpp kController{
    kUnknown,
    {initialize, terminate},
    {setComponentState, setControllerState, getControllerState, parameterCount, parameterInfo, stringForValue,
     valueForString, plainValue, normalizedValue, parameterNormalized, setParameterNormalized, setComponentHandler,
     createView}};

// ---- Unit information ----
std::int32_t V3_API unitCount(void*) { return static_cast<std::int32_t>(std::size(kGroups)); }
// Static, like the other unit calls that need no per-instance state.
v3_result V3_API unitInfo(void*, std::int32_t index, v3_unit_info* info) { return Vst3Plugin::unitInfo(index, info); }
std::int32_t V3_API programListCount(void*) { return 1; }
v3_result V3_API programListInfo(void*, std::int32_t index, v3_program_list_info* info) {
    return Vst3Plugin::programListInfo(index, info);
}
v3_result V3_API programName(void*, std::int32_t list, std::int32_t program, v3_str_128 name) {
    return Vst3Plugin::programName(list, program, name);
}
v3_result V3_API programInfo(void*, std::int32_t, std::int32_t, const char*, v3_str_128) { return V3_NOT_IMPLEMENTED; }
// No unit has pitch names, so pitchName is never needed.
v3_result V3_API hasPitchNames(void*, std::int32_t, std::int32_t) { return V3_FALSE; }
v3_result V3_API pitchName(void*, std::int32_t, std::int32_t, std::int16_t, v3_str_128) { return V3_NOT_IMPLEMENTED; }
std::int32_t V3_API selectedUnit(void*) { return kRootUnit; }
v3_result V3_API selectUnit(void*, std::int32_t) { return V3_OK; }
// Every bus belongs to the root unit; a null out-pointer is refused.
v3_result V3_API unitByBus(void*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t* unit) {
    if (!unit) return V3_INVALID_ARG;
    *unit = kRootUnit;
    return V3_OK;
}
v3_result V3_API setUnitProgramData(void*, std::int32_t, std::int32_t, v3_bstream**) { return V3_NOT_IMPLEMENTED; }
constexpr v3_unit_information_cpp kUnits{
    kUnknown,
    {unitCount, unitInfo, programListCount, programListInfo, programName, programInfo, hasPitchNames, pitchName,
     selectedUnit, selectUnit, unitByBus, setUnitProgramData}};

}  // namespace

// Each face gets its own table and a back-pointer to this object, which ownerOf follows. The
// effect's parameter slots start at their defaults.
Vst3Plugin::Vst3Plugin()
    : componentFace{&kComponent, this},
      processorFace{&kProcessor, this},
      controllerFace{&kController, this},
      unitFace{&kUnits, this} {
    for (std::int32_t i = 0; i < kNumParams; ++i) shown[i] = kParameters[i].defaultValue;
}

// FUnknown, plug-in base and component IDs all map to componentFace. A match adds one reference to
// the shared count. A miss writes null and adds none, so the caller must not release it.
v3_result Vst3Plugin::queryInterface(const v3_tuid iid, void** face) {
    if (!face) return V3_INVALID_ARG;
    Face* found = nullptr;
    if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_plugin_base_iid) ||
        v3_tuid_match(iid, v3_component_iid))
        found = &componentFace;
    else if (v3_tuid_match(iid, v3_audio_processor_iid))
        found = &processorFace;
    else if (v3_tuid_match(iid, v3_edit_controller_iid))
        found = &controllerFace;
    else if (v3_tuid_match(iid, v3_unit_information_iid))
        found = &unitFace;
    *face = found;
    if (!found) return V3_NO_INTERFACE;
    ref();
    return V3_OK;
}

// A relaxed increment is enough here, because the caller already holds a reference that keeps the
// object alive.
std::uint32_t Vst3Plugin::ref() { return references.fetch_add(1, std::memory_order_relaxed) + 1; }

std::uint32_t Vst3Plugin::unref() {
    // The thread that takes the count from 1 to 0 deletes the object. acq_rel makes other threads'
    // writes, made before their own release, visible before delete. left is a local, so returning
    // it after delete touches no freed memory.
    const std::uint32_t left = references.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
}
