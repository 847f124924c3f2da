// SPDX-License-Identifier: ISC
// Test support: a small VST3 host of our own on the travesty headers. It
// loads a module as a host does (dlopen or LoadLibrary, then
// GetPluginFactory), makes an instance through the factory and reaches it
// only through the interfaces it answers; it offers the host's side of the
// interfaces a plug-in calls back (a stream, parameter changes, a component
// handler). No GoogleTest here: the render program uses it too.
// One thread, the test's own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "travesty/audio_processor.h"
#include "travesty/component.h"
#include "travesty/edit_controller.h"
#include "travesty/factory.h"
#include "travesty/unit.h"

// Where the build put the VST3 module's binary (inside its bundle).
std::string vst3ModulePath();

// A loaded module; unloads on destruction (after ModuleExit on Linux).
class Vst3Module {
public:
    explicit Vst3Module(const std::string& path);
    ~Vst3Module();
    Vst3Module(const Vst3Module&) = delete;
    Vst3Module& operator=(const Vst3Module&) = delete;

    bool loaded() const { return handle != nullptr; }
    void* symbol(const char* name) const;
    // The factory from GetPluginFactory, or null.
    v3_plugin_factory** factory() const;

private:
    void* handle = nullptr;
};

// The host's stream: bytes in memory, read at most `chunk` bytes per call.
class MemoryStream {
public:
    MemoryStream();
    explicit MemoryStream(std::vector<unsigned char> content);
    MemoryStream(const MemoryStream&) = delete;  // the plug-in holds its address
    MemoryStream& operator=(const MemoryStream&) = delete;
    v3_bstream** stream() { return reinterpret_cast<v3_bstream**>(&face); }

    std::vector<unsigned char> bytes;
    std::size_t position = 0;
    std::int32_t chunk = 1 << 30;

private:
    struct Face {
        const void* table;
        MemoryStream* owner;
    } face;
};

// The parameter changes of one block, either way: queues of points.
class ParameterChanges {
public:
    ParameterChanges();
    ~ParameterChanges();
    ParameterChanges(const ParameterChanges&) = delete;  // the plug-in holds its address
    ParameterChanges& operator=(const ParameterChanges&) = delete;
    void add(v3_param_id id, std::int32_t offset, double value);
    bool empty() const { return queues.empty(); }
    void clear() { queues.clear(); }
    v3_param_changes** changes() { return reinterpret_cast<v3_param_changes**>(&face); }

    struct Queue {
        const void* table;
        v3_param_id id;
        std::vector<std::pair<std::int32_t, double>> points;
    };
    std::vector<std::unique_ptr<Queue>> queues;

private:
    struct Face {
        const void* table;
        ParameterChanges* owner;
    } face;
};

// The host's component handler: counts what the plug-in tells it.
class RecordingHandler {
public:
    RecordingHandler();
    RecordingHandler(const RecordingHandler&) = delete;  // the plug-in holds its address
    RecordingHandler& operator=(const RecordingHandler&) = delete;
    v3_component_handler** handler() { return reinterpret_cast<v3_component_handler**>(&face); }

    std::vector<std::int32_t> restarts;  // restart_component flags
    std::int32_t references = 0;

private:
    struct Face {
        const void* table;
        RecordingHandler* owner;
    } face;
};

// One instance of the module's first class, reached through its interfaces.
class Vst3Instance {
public:
    explicit Vst3Instance(v3_plugin_factory** factory);
    ~Vst3Instance();
    Vst3Instance(const Vst3Instance&) = delete;
    Vst3Instance& operator=(const Vst3Instance&) = delete;

    bool complete() const { return component && processor && controller && units; }
    // A host's usual start: initialize, bus arrangement, setup, activate,
    // start processing.
    bool start(double rate, std::int32_t maxBlock);
    void stop();  // stop processing, deactivate, terminate

    v3_result setup(double rate, std::int32_t maxBlock, std::int32_t sampleSize = V3_SAMPLE_32);
    v3_result setActive(bool on);
    v3_result setProcessing(bool on);
    // One block of stereo buffers (any of them may be null); `sent` takes the
    // changes the plug-in reports.
    v3_result process(float* inLeft, float* inRight, float* outLeft, float* outRight, std::int32_t frames,
                      ParameterChanges* changes = nullptr, ParameterChanges* sent = nullptr);
    v3_result process(v3_process_data& data);

    std::string text(v3_param_id id, double value);
    v3_param_info info(std::int32_t index);
    std::vector<unsigned char> state();
    v3_result setState(std::vector<unsigned char> bytes);

    v3_component** component = nullptr;
    v3_audio_processor** processor = nullptr;
    v3_edit_controller** controller = nullptr;
    v3_unit_information** units = nullptr;
};

// A 16-bit string as ASCII.
std::string ascii(const std::int16_t* text);
std::vector<std::int16_t> utf16(const std::string& text);
