// SPDX-License-Identifier: ISC
#include "Vst3Host.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cstring>

// The path is fixed when the program is built, through the KELVORN_VST3_PATH macro.
std::string vst3ModulePath() { return KELVORN_VST3_PATH; }

// ---- Module ----

Vst3Module::Vst3Module(const std::string& path) {
#ifdef _WIN32
    // On Windows the library is loaded and its InitDll export, if present, is called with no
    // arguments. If loading fails the handle is null, symbol() answers null, and no entry is
    // called.
    handle = reinterpret_cast<void*>(LoadLibraryA(path.c_str()));
    using Entry = bool (*)();
    if (auto entry = reinterpret_cast<Entry>(symbol("InitDll"))) entry();
#else
    // RTLD_NOW resolves every symbol while loading, so unresolved ones fail here rather than
    // mid-test. RTLD_LOCAL keeps the module's symbols out of the global namespace. ModuleEntry
    // receives the handle, and its result is ignored.
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    using Entry = bool (*)(void*);
    if (auto entry = reinterpret_cast<Entry>(symbol("ModuleEntry"))) entry(handle);
#endif
}

// A failed load leaves the handle null, so nothing is called or freed. The exit export is called
// before unloading because its code goes away with the library.
Vst3Module::~Vst3Module() {
    if (!handle) return;
    using Exit = bool (*)();
#ifdef _WIN32
    if (auto exit = reinterpret_cast<Exit>(symbol("ExitDll"))) exit();
    FreeLibrary(reinterpret_cast<HMODULE>(handle));
#else
    if (auto exit = reinterpret_cast<Exit>(symbol("ModuleExit"))) exit();
    dlclose(handle);
#endif
}

// With no handle, every name answers null, so lookups on a failed module are harmless.
void* Vst3Module::symbol(const char* name) const {
    if (!handle) return nullptr;
#ifdef _WIN32
    return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(handle), name));
#else
    return dlsym(handle, name);
#endif
}

// The factory comes back as the untyped pointer GetPluginFactory returns. It is null when either
// the module or the export is missing.
v3_plugin_factory** Vst3Module::factory() const {
    using GetFactory = void* (*)();
    auto get = reinterpret_cast<GetFactory>(symbol("GetPluginFactory"));
    return get ? static_cast<v3_plugin_factory**>(get()) : nullptr;
}

namespace {

// The plugin receives a Face's address as self, and the Face's owner field leads back to the C++
// object. The callbacks below use this to reach their state.
template <typename Face>
auto& owner(void* self) {
    return *static_cast<Face*>(self)->owner;
}

// Every interface query fails and clears the out-pointer. Add and release both answer 1, so these
// objects live exactly as long as their C++ scope, whatever the plugin counts.
v3_result V3_API noInterface(void*, const v3_tuid, void** obj) {
    *obj = nullptr;
    return V3_NO_INTERFACE;
}
std::uint32_t V3_API oneReference(void*) { return 1; }

}  // namespace

// ---- Stream ----

namespace {
// The funknown slots come first and the stream slots follow, in the order in which the plugin
// reads the table through the face.
struct StreamTable : v3_funknown {
    v3_bstream stream;
};

template <typename Face>
MemoryStream& streamOf(void* self) {
    return *static_cast<Face*>(self)->owner;
}
}  // namespace

MemoryStream::MemoryStream() : MemoryStream(std::vector<unsigned char>{}) {}

MemoryStream::MemoryStream(std::vector<unsigned char> content) : bytes(std::move(content)) {
    // This is one static table shared by every stream. The lambdas capture nothing, so they
    // convert to plain function pointers.
    static constexpr StreamTable table{
        {noInterface, oneReference, oneReference},
        {[](void* self, void* buffer, std::int32_t n, std::int32_t* got) -> v3_result {
             auto& s = streamOf<Face>(self);
             // A read takes at most n bytes and at most chunk bytes, and never goes past the end.
             // For example, with 10 bytes, position 8 and n = 5 under a larger chunk, it takes 2
             // bytes and moves to 10. A position beyond the end reads 0 bytes.
             const auto count = static_cast<std::size_t>(std::max(0, std::min(n, s.chunk)));
             const std::size_t take = std::min(count, s.bytes.size() - std::min(s.position, s.bytes.size()));
             if (take) std::memcpy(buffer, s.bytes.data() + s.position, take);
             s.position += take;
             if (got) *got = static_cast<std::int32_t>(take);
             return V3_OK;
         },
         [](void* self, void* buffer, std::int32_t n, std::int32_t* wrote) -> v3_result {
             auto& s = streamOf<Face>(self);
             const auto* from = static_cast<const unsigned char*>(buffer);
             // A write grows the buffer to position + n when needed. resize zero-fills any gap
             // left by seeking past the end.
             if (s.bytes.size() < s.position + static_cast<std::size_t>(n)) s.bytes.resize(s.position + n);
             std::copy_n(from, n, s.bytes.begin() + static_cast<std::ptrdiff_t>(s.position));
             s.position += static_cast<std::size_t>(n);
             if (wrote) *wrote = n;
             return V3_OK;
         },
         [](void* self, std::int64_t pos, std::int32_t mode, std::int64_t* result) -> v3_result {
             auto& s = streamOf<Face>(self);
             // The seek base is 0 for SET, the current position for CUR, and the end for any other
             // mode. A negative target clamps to 0: END with -4 on 10 bytes gives 6, and END with
             // -20 gives 0.
             const std::int64_t base = mode == V3_SEEK_SET ? 0
                                       : mode == V3_SEEK_CUR ? static_cast<std::int64_t>(s.position)
                                                             : static_cast<std::int64_t>(s.bytes.size());
             s.position = static_cast<std::size_t>(std::max<std::int64_t>(0, base + pos));
             if (result) *result = static_cast<std::int64_t>(s.position);
             return V3_OK;
         },
         [](void* self, std::int64_t* pos) -> v3_result {
             *pos = static_cast<std::int64_t>(streamOf<Face>(self).position);
             return V3_OK;
         }}};
    // The face pairs the shared table with this stream, and it is what the plugin receives as the
    // stream.
    face = {&table, this};
}

// ---- Parameter changes ----

namespace {
struct QueueTable : v3_funknown {
    v3_param_value_queue queue;
};
struct ChangesTable : v3_funknown {
    v3_param_changes changes;
};

// self is cast straight to Queue, which works because a Queue is built with the table pointer as
// its first member.
ParameterChanges::Queue& queueOf(void* self) { return *static_cast<ParameterChanges::Queue*>(self); }

constexpr QueueTable kQueueTable{
    {noInterface, oneReference, oneReference},
    {[](void* self) -> v3_param_id { return queueOf(self).id; },
     [](void* self) -> std::int32_t { return static_cast<std::int32_t>(queueOf(self).points.size()); },
     [](void* self, std::int32_t index, std::int32_t* offset, double* value) -> v3_result {
         auto& points = queueOf(self).points;
         // An out-of-range index answers V3_INVALID_ARG and leaves both outputs untouched.
         if (index < 0 || static_cast<std::size_t>(index) >= points.size()) return V3_INVALID_ARG;
         *offset = points[static_cast<std::size_t>(index)].first;
         *value = points[static_cast<std::size_t>(index)].second;
         return V3_OK;
     },
     [](void* self, std::int32_t offset, double value, std::int32_t* index) -> v3_result {
         // A new point is appended in arrival order, with no sorting by offset, and its index is
         // reported when asked for.
         auto& points = queueOf(self).points;
         if (index) *index = static_cast<std::int32_t>(points.size());
         points.emplace_back(offset, value);
         return V3_OK;
     }}};
}  // namespace

ParameterChanges::ParameterChanges() {
    static constexpr ChangesTable table{
        {noInterface, oneReference, oneReference},
        {[](void* self) -> std::int32_t { return static_cast<std::int32_t>(owner<Face>(self).queues.size()); },
         [](void* self, std::int32_t index) -> v3_param_value_queue** {
             // An out-of-range index gives null. Otherwise the Queue is returned as the interface
             // pointer, since it begins with its table pointer.
             auto& queues = owner<Face>(self).queues;
             if (index < 0 || static_cast<std::size_t>(index) >= queues.size()) return nullptr;
             return reinterpret_cast<v3_param_value_queue**>(queues[static_cast<std::size_t>(index)].get());
         },
         [](void* self, v3_param_id* id, std::int32_t* index) -> v3_param_value_queue** {
             // An existing queue for the id is returned with its index. An unknown id gets a new,
             // empty queue at the end. A null id gives null.
             if (!id) return nullptr;
             auto& queues = owner<Face>(self).queues;
             for (std::size_t q = 0; q < queues.size(); ++q)
                 if (queues[q]->id == *id) {
                     if (index) *index = static_cast<std::int32_t>(q);
                     return reinterpret_cast<v3_param_value_queue**>(queues[q].get());
                 }
             // Each queue sits behind a unique_ptr, so its address stays the same while the vector
             // grows and pointers already given to the plugin remain usable.
             queues.push_back(std::make_unique<Queue>(Queue{&kQueueTable, *id, {}}));
             if (index) *index = static_cast<std::int32_t>(queues.size() - 1);
             return reinterpret_cast<v3_param_value_queue**>(queues.back().get());
         }}};
    face = {&table, this};
}

ParameterChanges::~ParameterChanges() = default;

// This is the host-side way to add a point: it joins the id's existing queue, or starts a new one
// with this single point.
void ParameterChanges::add(v3_param_id id, std::int32_t offset, double value) {
    for (auto& queue : queues) {
        if (queue->id == id) {
            queue->points.emplace_back(offset, value);
            return;
        }
    }
    queues.push_back(std::make_unique<Queue>(Queue{&kQueueTable, id, {{offset, value}}}));
}

// ---- Component handler ----

namespace {
struct HandlerTable : v3_funknown {
    v3_component_handler handler;
};
}  // namespace

RecordingHandler::RecordingHandler() {
    // Unlike the other objects, the handler counts references, so a test can see the balance. The
    // three edit calls accept and ignore their input; restart requests record their flags in
    // arrival order.
    static constexpr HandlerTable table{
        {noInterface,
         [](void* self) -> std::uint32_t { return static_cast<std::uint32_t>(++owner<Face>(self).references); },
         [](void* self) -> std::uint32_t { return static_cast<std::uint32_t>(--owner<Face>(self).references); }},
        {[](void*, v3_param_id) -> v3_result { return V3_OK; },
         [](void*, v3_param_id, double) -> v3_result { return V3_OK; },
         [](void*, v3_param_id) -> v3_result { return V3_OK; },
         [](void* self, std::int32_t flags) -> v3_result {
             owner<Face>(self).restarts.push_back(flags);
             return V3_OK;
         }}};
    face = {&table, this};
}

// ---- Instance ----

namespace {
template <typename T>
void release(T**& object) {
    // Unreferences the interface if it is held, then nulls the pointer so that a second release
    // does nothing.
    if (object) v3_cpp_obj_unref(object);
    object = nullptr;
}
}  // namespace

// Creates the factory's first class (index 0) as a component. Any failure ends construction with
// the component left unset. The processor, controller and unit interfaces are all queried from the
// component.
Vst3Instance::Vst3Instance(v3_plugin_factory** factory) {
    if (!factory) return;
    v3_class_info info{};
    if (v3_cpp_obj(factory)->get_class_info(factory, 0, &info) != V3_OK) return;
    void* object = nullptr;
    if (v3_cpp_obj(factory)->create_instance(factory, info.class_id, v3_component_iid, &object) != V3_OK) return;
    component = static_cast<v3_component**>(object);
    v3_cpp_obj_query_interface(component, v3_audio_processor_iid, &processor);
    v3_cpp_obj_query_interface(component, v3_edit_controller_iid, &controller);
    v3_cpp_obj_query_interface(component, v3_unit_information_iid, &units);
}

// Releases the interfaces in the reverse order of acquisition, so the component goes last.
Vst3Instance::~Vst3Instance() {
    release(units);
    release(controller);
    release(processor);
    release(component);
}

// The steps run in order: initialize with no host context, set one stereo input and one stereo
// output bus, set up, activate, then start processing. The && chain stops at the first failure.
bool Vst3Instance::start(double rate, std::int32_t maxBlock) {
    if (!complete()) return false;
    if (v3_cpp_obj_initialize(component, nullptr) != V3_OK) return false;
    v3_speaker_arrangement stereo = V3_SPEAKER_L | V3_SPEAKER_R;
    v3_speaker_arrangement out = stereo;
    if (v3_cpp_obj(processor)->set_bus_arrangements(processor, &stereo, 1, &out, 1) != V3_OK) return false;
    return setup(rate, maxBlock) == V3_OK && setActive(true) == V3_OK && setProcessing(true) == V3_OK;
}

// Reverses start: processing off, deactivate, terminate. The results are ignored.
void Vst3Instance::stop() {
    setProcessing(false);
    setActive(false);
    v3_cpp_obj_terminate(component);
}

v3_result Vst3Instance::setup(double rate, std::int32_t maxBlock, std::int32_t sampleSize) {
    // The field order is process mode, sample size, maximum block length and sample rate, and the
    // mode is always realtime.
    v3_process_setup setup{V3_REALTIME, sampleSize, maxBlock, rate};
    return v3_cpp_obj(processor)->setup_processing(processor, &setup);
}

v3_result Vst3Instance::setActive(bool on) { return v3_cpp_obj(component)->set_active(component, on); }

v3_result Vst3Instance::setProcessing(bool on) { return v3_cpp_obj(processor)->set_processing(processor, on); }

v3_result Vst3Instance::process(float* inLeft, float* inRight, float* outLeft, float* outRight, std::int32_t frames,
                                ParameterChanges* changes, ParameterChanges* sent) {
    // Wraps the four channel pointers as one stereo input bus and one stereo output bus of 32-bit
    // samples. A null changes or sent means no parameter input or output for that block.
    float* in[2] = {inLeft, inRight};
    float* out[2] = {outLeft, outRight};
    v3_audio_bus_buffers inputs{};
    inputs.num_channels = 2;
    inputs.channel_buffers_32 = in;
    v3_audio_bus_buffers outputs{};
    outputs.num_channels = 2;
    outputs.channel_buffers_32 = out;
    v3_process_data data{};
    data.process_mode = V3_REALTIME;
    data.symbolic_sample_size = V3_SAMPLE_32;
    data.nframes = frames;
    data.num_input_buses = 1;
    data.num_output_buses = 1;
    data.inputs = &inputs;
    data.outputs = &outputs;
    data.input_params = changes ? changes->changes() : nullptr;
    data.output_params = sent ? sent->changes() : nullptr;
    return process(data);
}

v3_result Vst3Instance::process(v3_process_data& data) { return v3_cpp_obj(processor)->process(processor, &data); }

std::string Vst3Instance::text(v3_param_id id, double value) {
    v3_str_128 text{};
    // A refusal from the controller turns into the text "(none)".
    if (v3_cpp_obj(controller)->get_parameter_string_for_value(controller, id, value, text) != V3_OK) return "(none)";
    return ascii(text);
}

v3_param_info Vst3Instance::info(std::int32_t index) {
    // Zero-initialized, so a failing query returns an all-zero description.
    v3_param_info info{};
    v3_cpp_obj(controller)->get_parameter_info(controller, index, &info);
    return info;
}

std::vector<unsigned char> Vst3Instance::state() {
    MemoryStream stream;
    // An empty vector stands both for a failed save and for an empty state.
    if (v3_cpp_obj(component)->get_state(component, stream.stream()) != V3_OK) return {};
    return stream.bytes;
}

v3_result Vst3Instance::setState(std::vector<unsigned char> bytes) {
    MemoryStream stream(std::move(bytes));
    return v3_cpp_obj(component)->set_state(component, stream.stream());
}

std::string ascii(const std::int16_t* text) {
    std::string out;
    // Keeps the low byte of each 16-bit unit and stops at the terminator or after 128 units,
    // whichever comes first.
    for (std::size_t i = 0; i < 128 && text[i] != 0; ++i) out += static_cast<char>(text[i]);
    return out;
}

std::vector<std::int16_t> utf16(const std::string& text) {
    // Widens each byte into its own unit and appends a 0 terminator, so "ab" becomes {97, 98, 0}.
    std::vector<std::int16_t> out(text.begin(), text.end());
    out.push_back(0);
    return out;
}
