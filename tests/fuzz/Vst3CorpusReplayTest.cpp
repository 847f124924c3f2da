// SPDX-License-Identifier: ISC
// The fuzzer's sessions played against the built Kelvorn.vst3's factory
// (any bytes make a VST3 session), with the checks of Vst3Session.h; and
// those checks catch the faults they are there for, injected into the real
// plug-in's instances by swapping one function of an interface's table.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "CorpusFiles.h"
#include "KelvornCore.h"
#include "Vst3Host.h"
#include "Vst3Session.h"

namespace {

using corpus::bytesOf;
using corpus::sessionsIn;

TEST(Vst3SessionReplay, EverySessionOfTheCorpusKeepsEveryInvariant) {
    Vst3Module module(vst3ModulePath());
    ASSERT_NE(module.factory(), nullptr);
    std::size_t played = 0;
    for (const char* folder : {KELVORN_FUZZ_CORPUS, KELVORN_FUZZ_REGRESSIONS})
        for (const auto& file : sessionsIn(folder)) {
            const std::vector<std::uint8_t> bytes = bytesOf(file);
            EXPECT_EQ(kelvorn::fuzz::runVst3Session(module.factory(), bytes.data(), bytes.size()), "")
                << "session " << file.filename();
            ++played;
        }
    EXPECT_GE(played, 5u);
}

// ---- Faults injected into the real plug-in ----

namespace faulty {
enum class Fault {
    None,
    WritesPastTheBlock,
    DependsOnTheBlockCut,
    ChangesItsInput,
    WritesNonFiniteOutput,
    TailBeyondOneWall,
    TextOverrunsItsUnits,
    TakesAStateCutShort,
    ShowsAValueOutOfRange,
};
Fault fault = Fault::None;

v3_audio_processor_cpp processorTable;
v3_component_cpp componentTable;
v3_edit_controller_cpp controllerTable;
decltype(v3_audio_processor::process) realProcess;
decltype(v3_edit_controller::get_parameter_string_for_value) realText;
decltype(v3_plugin_factory::create_instance) realCreate;

v3_result V3_API process(void* self, v3_process_data* data) {
    const v3_result result = realProcess(self, data);
    const std::int32_t frames = data->nframes;
    if (frames <= 0) return result;
    float** in = data->inputs[0].channel_buffers_32;
    float** out = data->outputs[0].channel_buffers_32;
    if (fault == Fault::WritesPastTheBlock) out[0][frames] = 0.0f;
    if (fault == Fault::DependsOnTheBlockCut) out[1][0] = static_cast<float>(frames % 8);
    if (fault == Fault::ChangesItsInput) in[0][0] = 7.0f;
    if (fault == Fault::WritesNonFiniteOutput) out[1][frames - 1] = std::numeric_limits<float>::infinity();
    return result;
}
std::uint32_t V3_API tail(void*) { return KelvornCore::kOneWallTail + 1; }
v3_result V3_API takeAnything(void*, v3_bstream**) { return V3_OK; }
v3_result V3_API longText(void* self, v3_param_id id, double value, std::int16_t* text) {
    const v3_result result = realText(self, id, value, text);
    for (int i = 0; i < 130; ++i) text[i] = 'x';
    return result;
}
double V3_API outOfRange(void*, v3_param_id) { return 1.5; }

// Points the instance's faces at copies of their tables with the fault's
// function in place.
template <typename Table>
void patch(void* face, Table& copy) {
    copy = **static_cast<const Table**>(face);
    *static_cast<const Table**>(face) = &copy;
}

void inject(v3_component** component) {
    v3_audio_processor** processor = nullptr;
    v3_edit_controller** controller = nullptr;
    v3_cpp_obj_query_interface(component, v3_audio_processor_iid, &processor);
    v3_cpp_obj_query_interface(component, v3_edit_controller_iid, &controller);
    patch(processor, processorTable);
    patch(component, componentTable);
    patch(controller, controllerTable);
    realProcess = realProcess ? realProcess : processorTable.proc.process;
    realText = realText ? realText : controllerTable.ctrl.get_parameter_string_for_value;
    processorTable.proc.process = process;
    if (fault == Fault::TailBeyondOneWall) processorTable.proc.get_tail_samples = tail;
    if (fault == Fault::TakesAStateCutShort) componentTable.comp.set_state = takeAnything;
    if (fault == Fault::TextOverrunsItsUnits) controllerTable.ctrl.get_parameter_string_for_value = longText;
    if (fault == Fault::ShowsAValueOutOfRange) controllerTable.ctrl.get_parameter_normalised = outOfRange;
    v3_cpp_obj_unref(processor);
    v3_cpp_obj_unref(controller);
}

v3_result V3_API create(void* self, const v3_tuid classId, const v3_tuid iid, void** instance) {
    const v3_result result = realCreate(self, classId, iid, instance);
    if (result == V3_OK) inject(static_cast<v3_component**>(*instance));
    return result;
}

// The module's factory, its creation swapped for the one above while it lives.
class Patched {
public:
    explicit Patched(v3_plugin_factory** factory) : face(static_cast<const v3_plugin_factory_cpp**>(static_cast<void*>(factory))) {
        real = *face;
        table = *real;
        realCreate = table.v1.create_instance;
        table.v1.create_instance = create;
        *face = &table;
    }
    ~Patched() { *face = real; }

private:
    const v3_plugin_factory_cpp** face;
    const v3_plugin_factory_cpp* real;
    v3_plugin_factory_cpp table;
};
}  // namespace faulty

TEST(Vst3SessionReplay, TheChecksCatchWhatTheyAreFor) {
    Vst3Module module(vst3ModulePath());
    ASSERT_NE(module.factory(), nullptr);
    faulty::Patched patched(module.factory());
    // 44100 Hz, blocks of up to 8192 frames, running at once; a block of
    // 1000 frames without changes cut at 300, noise; one of 500 cut at 0;
    // the texts of 0.5 for every ID and then ID 0, "-6 dB" read for ID 0;
    // ID 3 set to 0.5; the state saved and set back cut short to 10 bytes
    std::vector<std::uint8_t> session = {0, 0xff, 0xff, 1, 5, 0xe7, 0x03, 0, 0x2c, 0x01, 0,
                                         5, 0xf3, 0x01, 0, 0,    0,    0,    1};
    const std::uint8_t half[] = {1, 0x00, 0x80};
    for (int i = 0; i < 11; ++i) session.insert(session.end(), std::begin(half), std::end(half));
    session.push_back(0);
    session.insert(session.end(), std::begin(half), std::end(half));
    session.insert(session.end(), {0, 11, 0, 0, 3});
    session.insert(session.end(), std::begin(half), std::end(half));
    session.insert(session.end(), {4, 1, 0, 9});
    faulty::fault = faulty::Fault::None;
    EXPECT_EQ(kelvorn::fuzz::runVst3Session(module.factory(), session.data(), session.size()), "");
    using faulty::Fault;
    for (const auto f : {Fault::WritesPastTheBlock, Fault::DependsOnTheBlockCut, Fault::ChangesItsInput,
                         Fault::WritesNonFiniteOutput, Fault::TailBeyondOneWall, Fault::TextOverrunsItsUnits,
                         Fault::TakesAStateCutShort, Fault::ShowsAValueOutOfRange}) {
        faulty::fault = f;
        EXPECT_NE(kelvorn::fuzz::runVst3Session(module.factory(), session.data(), session.size()), "")
            << static_cast<int>(f);
    }
    faulty::fault = Fault::None;
}

}  // namespace
