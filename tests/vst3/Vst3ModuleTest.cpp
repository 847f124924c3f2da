// SPDX-License-Identifier: ISC
// The VST3 module as a host finds it: the entry points, the factory, the one
// class and its instances' interfaces, the buses, the units and programs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "KelvornVersion.h"
#include "ProductIdentity.h"
#include "ProgramTable.h"
#include "Vst3Host.h"
#include "travesty/factory.h"

namespace {

// The sixteen bytes every class-id check below compares against; the refusal test copies them and
// changes the last byte to make an id the factory must not know.
constexpr std::uint8_t kExpectedClassId[16] = {'Q', 'O', 'V', 'l', 'K', 'e', 'l', 'v',
                                               'o', 'r', 'n', '-', 'V', 'S', 'T', '3'};

// Each test loads a fresh module and asks it for its factory, which is null if loading or the
// lookup failed, so tests assert on it first. In-class initializers run in declaration order, so
// module exists before factory reads it.
class Vst3ModuleTest : public ::testing::Test {
protected:
    Vst3Module module{vst3ModulePath()};
    v3_plugin_factory** factory = module.factory();
};

// Windows needs InitDll and ExitDll, other platforms ModuleEntry and ModuleExit; on both, the VST
// 2 entry VSTPluginMain must be absent.
TEST_F(Vst3ModuleTest, ExportsTheFactoryAndTheModuleCalls) {
    ASSERT_TRUE(module.loaded()) << vst3ModulePath();
    EXPECT_NE(module.symbol("GetPluginFactory"), nullptr);
#ifdef _WIN32
    EXPECT_NE(module.symbol("InitDll"), nullptr);
    EXPECT_NE(module.symbol("ExitDll"), nullptr);
#else
    EXPECT_NE(module.symbol("ModuleEntry"), nullptr);
    EXPECT_NE(module.symbol("ModuleExit"), nullptr);
#endif
    EXPECT_EQ(module.symbol("VSTPluginMain"), nullptr);
}

// The factory must report exactly one class, at index 0, and refuse index 1.
TEST_F(Vst3ModuleTest, FactoryNamesOneAudioEffectClass) {
    ASSERT_NE(factory, nullptr);
    v3_factory_info info{};
    ASSERT_EQ(v3_cpp_obj(factory)->get_factory_info(factory, &info), V3_OK);
    EXPECT_STREQ(info.vendor, kelvorn::kVendorName);
    ASSERT_EQ(v3_cpp_obj(factory)->num_classes(factory), 1);
    v3_class_info classInfo{};
    ASSERT_EQ(v3_cpp_obj(factory)->get_class_info(factory, 0, &classInfo), V3_OK);
    EXPECT_EQ(std::memcmp(classInfo.class_id, kExpectedClassId, 16), 0);
    EXPECT_STREQ(classInfo.category, "Audio Module Class");
    EXPECT_STREQ(classInfo.name, kelvorn::kEffectName);
    EXPECT_NE(v3_cpp_obj(factory)->get_class_info(factory, 1, &classInfo), V3_OK);
}

// The later factory interfaces are reached by query_interface on the same factory. Each reference
// taken that way is released before the next query. Only the first five characters of sdk_version
// are compared.
TEST_F(Vst3ModuleTest, LaterFactoriesAddSubcategoriesVendorAndVersion) {
    ASSERT_NE(factory, nullptr);
    v3_plugin_factory_2** factory2 = nullptr;
    ASSERT_EQ(v3_cpp_obj_query_interface(factory, v3_plugin_factory_2_iid, &factory2), V3_OK);
    v3_class_info_2 info2{};
    ASSERT_EQ(v3_cpp_obj(factory2)->get_class_info_2(factory2, 0, &info2), V3_OK);
    EXPECT_STREQ(info2.sub_categories, "Fx|Delay");
    EXPECT_STREQ(info2.vendor, kelvorn::kVendorName);
    EXPECT_STREQ(info2.version, KELVORN_VERSION);
    EXPECT_EQ(std::strncmp(info2.sdk_version, "VST 3", 5), 0);
    v3_cpp_obj_unref(factory2);

    v3_plugin_factory_3** factory3 = nullptr;
    ASSERT_EQ(v3_cpp_obj_query_interface(factory, v3_plugin_factory_3_iid, &factory3), V3_OK);
    v3_class_info_3 info3{};
    ASSERT_EQ(v3_cpp_obj(factory3)->get_class_info_utf16(factory3, 0, &info3), V3_OK);
    EXPECT_EQ(ascii(info3.name), kelvorn::kEffectName);
    EXPECT_EQ(ascii(info3.vendor), kelvorn::kVendorName);
    EXPECT_EQ(std::memcmp(info3.class_id, kExpectedClassId, 16), 0);
    v3_cpp_obj_unref(factory3);
}

// object starts non-null, so the checks prove that create_instance writes null on refusal. Both an
// unknown class id and the known class asked for an interface it lacks (the stream) must be
// refused.
TEST_F(Vst3ModuleTest, RefusesOtherClassesAndInterfaces) {
    ASSERT_NE(factory, nullptr);
    v3_tuid other{};
    std::memcpy(other, kExpectedClassId, 16);
    other[15] = 'X';
    void* object = reinterpret_cast<void*>(1);
    EXPECT_NE(v3_cpp_obj(factory)->create_instance(factory, other, v3_component_iid, &object), V3_OK);
    EXPECT_EQ(object, nullptr);
    EXPECT_NE(v3_cpp_obj(factory)->create_instance(factory, kExpectedClassId, v3_bstream_iid, &object), V3_OK);
    EXPECT_EQ(object, nullptr);
}

// One object answers the component, the processor, the controller and the
// unit information, so there is no controller class to make.
TEST_F(Vst3ModuleTest, OneObjectIsComponentProcessorAndController) {
    Vst3Instance instance(factory);
    ASSERT_TRUE(instance.complete());
    v3_tuid controllerId{};
    // No separate controller class exists, so asking for its id must fail.
    EXPECT_NE(v3_cpp_obj(instance.component)->get_controller_class_id(instance.component, controllerId), V3_OK);
    v3_funknown** unknown = nullptr;
    // FUnknown queried from the controller must have the component's address, which shows that
    // both are faces of one object. The reference from the query is then released.
    ASSERT_EQ(v3_cpp_obj_query_interface(instance.controller, v3_funknown_iid, &unknown), V3_OK);
    EXPECT_EQ(static_cast<void*>(unknown), static_cast<void*>(instance.component));
    v3_cpp_obj_unref(unknown);
    // Preset non-null, so a refused query must both clear the out pointer and answer
    // V3_NO_INTERFACE.
    v3_bstream** none = reinterpret_cast<v3_bstream**>(1);
    EXPECT_EQ(v3_cpp_obj_query_interface(instance.component, v3_bstream_iid, &none), V3_NO_INTERFACE);
    EXPECT_EQ(none, nullptr);
}

TEST_F(Vst3ModuleTest, OneStereoBusEachWayAndOnlyStereo) {
    Vst3Instance instance(factory);
    ASSERT_TRUE(instance.complete());
    auto* component = instance.component;
    for (std::int32_t direction : {V3_INPUT, V3_OUTPUT}) {
        EXPECT_EQ(v3_cpp_obj(component)->get_bus_count(component, V3_AUDIO, direction), 1);
        EXPECT_EQ(v3_cpp_obj(component)->get_bus_count(component, V3_EVENT, direction), 0);
        v3_bus_info bus{};
        ASSERT_EQ(v3_cpp_obj(component)->get_bus_info(component, V3_AUDIO, direction, 0, &bus), V3_OK);
        EXPECT_EQ(bus.channel_count, 2);
        EXPECT_EQ(bus.bus_type, V3_MAIN);
        EXPECT_NE(v3_cpp_obj(component)->get_bus_info(component, V3_AUDIO, direction, 1, &bus), V3_OK);
    }
    auto* processor = instance.processor;
    // Only stereo in and out is accepted. After the refused mono attempts the output still reads
    // back as stereo, so a refused call keeps the last accepted arrangement.
    v3_speaker_arrangement stereo = V3_SPEAKER_L | V3_SPEAKER_R, mono = V3_SPEAKER_C, got = 0;
    EXPECT_EQ(v3_cpp_obj(processor)->set_bus_arrangements(processor, &stereo, 1, &stereo, 1), V3_OK);
    EXPECT_NE(v3_cpp_obj(processor)->set_bus_arrangements(processor, &mono, 1, &mono, 1), V3_OK);
    EXPECT_NE(v3_cpp_obj(processor)->set_bus_arrangements(processor, &mono, 1, &stereo, 1), V3_OK);
    ASSERT_EQ(v3_cpp_obj(processor)->get_bus_arrangement(processor, V3_OUTPUT, 0, &got), V3_OK);
    EXPECT_EQ(got, stereo);
    // Only 32-bit samples: the 64-bit size is refused both here and by setup.
    EXPECT_EQ(v3_cpp_obj(processor)->can_process_sample_size(processor, V3_SAMPLE_32), V3_OK);
    EXPECT_NE(v3_cpp_obj(processor)->can_process_sample_size(processor, V3_SAMPLE_64), V3_OK);
    EXPECT_NE(instance.setup(48000.0, 512, V3_SAMPLE_64), V3_OK);
    EXPECT_EQ(v3_cpp_obj(processor)->get_latency_samples(processor), 0u);
}

TEST_F(Vst3ModuleTest, UnitsAreTheWallsAndTheRootHoldsTheProgramList) {
    Vst3Instance instance(factory);
    ASSERT_TRUE(instance.complete());
    auto* units = instance.units;
    ASSERT_EQ(v3_cpp_obj(units)->get_unit_count(units), 3);
    const char* names[] = {"Root", "Wall 1", "Wall 2"};
    std::int32_t listId = -1;
    // Unit u has id u. The root has parent -1 and the walls have the root as parent. Only the root
    // carries a program list, whose id listId keeps for the check against the single list.
    for (std::int32_t u = 0; u < 3; ++u) {
        v3_unit_info unit{};
        ASSERT_EQ(v3_cpp_obj(units)->get_unit_info(units, u, &unit), V3_OK);
        EXPECT_EQ(unit.id, u);
        EXPECT_EQ(unit.parent_unit_id, u == 0 ? -1 : 0);
        EXPECT_EQ(ascii(unit.name), names[u]);
        if (u == 0) listId = unit.program_list_id;
        else EXPECT_EQ(unit.program_list_id, -1);
    }
    ASSERT_EQ(v3_cpp_obj(units)->get_program_list_count(units), 1);
    v3_program_list_info list{};
    ASSERT_EQ(v3_cpp_obj(units)->get_program_list_info(units, 0, &list), V3_OK);
    EXPECT_EQ(list.id, listId);
    ASSERT_EQ(list.programCount, kelvorn::kNumNamedPrograms);
    for (std::int32_t p = 0; p < list.programCount; ++p) {
        v3_str_128 name{};
        ASSERT_EQ(v3_cpp_obj(units)->get_program_name(units, list.id, p, name), V3_OK);
        EXPECT_EQ(ascii(name), kelvorn::kNamedPrograms[p].name);
    }
    v3_str_128 name{};
    // programCount is one past the last program, so the name lookup must fail there.
    EXPECT_NE(v3_cpp_obj(units)->get_program_name(units, list.id, list.programCount, name), V3_OK);
}

}  // namespace
