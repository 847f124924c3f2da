// SPDX-License-Identifier: ISC
// Vst3Plugin: the effect as one VST3 object that is at once the component,
// the audio processor, the edit controller and the unit information (a
// single-component plug-in: there is no controller class to create and no
// messages between two halves). Vst3Interfaces.cpp gives the host a face
// per interface; all faces share this object and its reference count.
//
// The processor side owns the core: parameter changes arrive in process, at
// the start of the block (the last point of each queue), and the component's
// state is the core's saved settings (SavedState.h). The controller side
// keeps the values the host shows, as VST3 separates them; the host sets
// both sides.
//
// Threads:
// - construction, destruction, initialize, terminate, buses, setActive,
//   state, setupProcessing, every controller and unit operation: the
//   host's main thread;
// - process, setProcessing: the audio thread; process allocates nothing,
//   takes no lock, makes no system call and throws nothing;
// - tailSamples, latencySamples: any thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "KelvornCore.h"
#include "HostBuffers.h"
#include "Vst3Identity.h"
#include "travesty/audio_processor.h"
#include "travesty/component.h"
#include "travesty/edit_controller.h"
#include "travesty/unit.h"

class Vst3Plugin {
public:
    // Reference count 1. May throw std::bad_alloc.
    Vst3Plugin();
    ~Vst3Plugin();
    Vst3Plugin(const Vst3Plugin&) = delete;
    Vst3Plugin& operator=(const Vst3Plugin&) = delete;

    // ---- Reference counting and interfaces (Vst3Interfaces.cpp) ----
    // The face for `iid` with one more reference, or V3_NO_INTERFACE.
    v3_result queryInterface(const v3_tuid iid, void** face);
    std::uint32_t ref();
    std::uint32_t unref();  // deletes the object at 0

    // ---- Component ----
    std::int32_t busCount(std::int32_t mediaType, std::int32_t direction) const;
    v3_result busInfo(std::int32_t mediaType, std::int32_t direction, std::int32_t index, v3_bus_info& info) const;
    v3_result activateBus(std::int32_t mediaType, std::int32_t direction, std::int32_t index) const;
    v3_result setActive(bool active);
    v3_result setState(v3_bstream** stream);
    v3_result getState(v3_bstream** stream) const;

    // ---- Audio processor ----
    static v3_result setArrangements(const v3_speaker_arrangement* inputs, std::int32_t numInputs,
                                     const v3_speaker_arrangement* outputs, std::int32_t numOutputs);
    static v3_result arrangement(std::int32_t direction, std::int32_t index, v3_speaker_arrangement* out);
    static v3_result canProcessSampleSize(std::int32_t size);
    v3_result setupProcessing(const v3_process_setup* setup);
    v3_result process(v3_process_data* data);
    std::uint32_t tailSamples() const;

    // ---- Edit controller (Vst3Controller.cpp) ----
    v3_result setComponentState(v3_bstream** stream);
    v3_result parameterInfo(std::int32_t index, v3_param_info* info) const;
    v3_result stringForValue(v3_param_id id, double value, std::int16_t* text) const;
    v3_result valueForString(v3_param_id id, const std::int16_t* text, double* value) const;
    double parameterNormalized(v3_param_id id) const;
    v3_result setParameterNormalized(v3_param_id id, double value);
    v3_result setComponentHandler(v3_component_handler** handler);

    // ---- Unit information (Vst3Controller.cpp) ----
    static v3_result unitInfo(std::int32_t index, v3_unit_info* info);
    static v3_result programListInfo(std::int32_t index, v3_program_list_info* info);
    static v3_result programName(std::int32_t listId, std::int32_t program, std::int16_t* name);

private:
    struct Face {
        const void* table;
        Vst3Plugin* owner;
    };
    friend Vst3Plugin& ownerOf(void* face);

    // Audio thread: the host's parameter changes, the program first.
    // Returns whether a program was loaded.
    bool applyChanges(v3_param_changes** changes);
    void applyChange(v3_param_id id, double value);
    // Audio thread: the nine values, as changes at the block's start, for
    // the host to show (after a program change).
    void reportValues(v3_param_changes** changes) const;

    // Main thread: the controller's values from saved settings.
    void showSettings(const kelvorn::SavedSettings& settings);

    KelvornCore core;
    HostBuffers buffers;
    std::atomic<std::uint32_t> references{1};
    std::atomic<float> sampleRate{kelvorn::kDefaultSampleRate};  // for the value texts

    // The controller's values by place (Vst3Parameters.h's slots).
    double shown[kelvorn::vst3::kNumHostParameters] = {};
    v3_component_handler** handler = nullptr;

    Face componentFace;
    Face processorFace;
    Face controllerFace;
    Face unitFace;
};
