// SPDX-License-Identifier: ISC
// The module's entry points: the plug-in factory a VST3 host asks for, which
// names the one class and makes its instances, and the module's load and
// unload calls. The factory is one object for the module's lifetime, so its
// reference count means nothing. Hosts call the factory from their main
// thread.
#include <algorithm>
#include <cstring>
#include <new>

#include "KelvornVersion.h"
#include "ProductIdentity.h"
#include "Utf16Text.h"
#include "Vst3Identity.h"
#include "Vst3Plugin.h"
#include "travesty/factory.h"

using namespace kelvorn;
using namespace kelvorn::vst3;

namespace {

// The largest int32_t, written as each class's cardinality.
constexpr std::int32_t kManyInstances = 0x7FFFFFFF;
constexpr std::int32_t kUnicodeFactory = 0x10;

// Copies at most N - 1 characters and always terminates the result, which strncpy alone does not
// do when the source is N - 1 characters or longer. For example, with N 4, "abcdef" becomes "abc".
template <std::size_t N>
void copyText(char (&to)[N], const char* from) {
    std::strncpy(to, from, N - 1);
    to[N - 1] = 0;
}

// One object answers for FUnknown and for all three factory interfaces, because kFactoryTable
// holds all three levels. An unknown ID writes null and returns V3_NO_INTERFACE. A null obj is
// refused before anything is written.
v3_result V3_API factoryQuery(void* self, const v3_tuid iid, void** obj) {
    const bool known = v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_plugin_factory_iid) ||
                       v3_tuid_match(iid, v3_plugin_factory_2_iid) || v3_tuid_match(iid, v3_plugin_factory_3_iid);
    if (!obj) return V3_INVALID_ARG;
    *obj = known ? self : nullptr;
    return known ? V3_OK : V3_NO_INTERFACE;
}
// Serves as both add-reference and release in the table. The count stays at 1 and nothing is ever
// freed, because the factory is a static object.
std::uint32_t V3_API factoryReference(void*) { return 1; }

v3_result V3_API factoryInfo(void*, v3_factory_info* info) {
    // The record is zeroed first, so every field left unset and every text tail reads as zero.
    if (!info) return V3_INVALID_ARG;
    *info = v3_factory_info{};
    copyText(info->vendor, kVendorName);
    info->flags = kUnicodeFactory;
    return V3_OK;
}
// Only index 0 exists; classInfo, classInfo2 and classInfoUtf16 refuse any other index.
std::int32_t V3_API classCount(void*) { return 1; }

v3_result V3_API classInfo(void*, std::int32_t index, v3_class_info* info) {
    if (!info || index != 0) return V3_INVALID_ARG;
    *info = v3_class_info{};
    std::copy_n(kClassId, 16, info->class_id);
    info->cardinality = kManyInstances;
    copyText(info->category, kCategory);
    copyText(info->name, kEffectName);
    return V3_OK;
}

// *instance is nulled before any check, so the host sees null on every failure path. A class ID
// other than kClassId gives V3_NO_INTERFACE, and a failed allocation gives V3_NOMEM rather than an
// exception crossing the C boundary.
v3_result V3_API createInstance(void*, const v3_tuid classId, const v3_tuid iid, void** instance) {
    if (!instance) return V3_INVALID_ARG;
    *instance = nullptr;
    if (!v3_tuid_match(classId, kClassId)) return V3_NO_INTERFACE;
    Vst3Plugin* plugin = nullptr;
    try {
        plugin = new Vst3Plugin;
    } catch (const std::bad_alloc&) {
        return V3_NOMEM;
    }
    const v3_result result = plugin->queryInterface(iid, instance);
    plugin->unref();  // the host holds the reference the query gave, if any
    return result;
}

v3_result V3_API classInfo2(void*, std::int32_t index, v3_class_info_2* info) {
    if (!info || index != 0) return V3_INVALID_ARG;
    *info = v3_class_info_2{};
    std::copy_n(kClassId, 16, info->class_id);
    info->cardinality = kManyInstances;
    copyText(info->category, kCategory);
    copyText(info->name, kEffectName);
    copyText(info->sub_categories, kSubCategories);
    copyText(info->vendor, kVendorName);
    copyText(info->version, KELVORN_VERSION);
    copyText(info->sdk_version, kInterfaceVersion);
    return V3_OK;
}

// Same class as classInfo2, but name, vendor, version and interface version are written as 64-unit
// 16-bit strings, while category and sub-categories stay 8-bit.
v3_result V3_API classInfoUtf16(void*, std::int32_t index, v3_class_info_3* info) {
    if (!info || index != 0) return V3_INVALID_ARG;
    *info = v3_class_info_3{};
    std::copy_n(kClassId, 16, info->class_id);
    info->cardinality = kManyInstances;
    copyText(info->category, kCategory);
    writeUtf16(info->name, 64, kEffectName);
    copyText(info->sub_categories, kSubCategories);
    writeUtf16(info->vendor, 64, kVendorName);
    writeUtf16(info->version, 64, KELVORN_VERSION);
    writeUtf16(info->sdk_version, 64, kInterfaceVersion);
    return V3_OK;
}
// The host context is ignored; nothing in the factory needs it.
v3_result V3_API setHostContext(void*, v3_funknown**) { return V3_OK; }

// The host receives a pointer to this object and reads its first member as the table pointer, so
// table must stay the first member.
struct Factory {
    const v3_plugin_factory_cpp* table;
};
// The nested groups follow the order of the interface levels: FUnknown, factory, factory 2,
// factory 3. Each group's functions are listed in the order the host calls them.
constexpr v3_plugin_factory_cpp kFactoryTable{
    {factoryQuery, factoryReference, factoryReference},
    {factoryInfo, classCount, classInfo, createInstance},
    {classInfo2},
    {classInfoUtf16, setHostContext}};
Factory factory{&kFactoryTable};

}  // namespace

// Keeps these symbols visible even when the module is built with hidden default visibility.
#define KELVORN_EXPORT extern "C" __attribute__((visibility("default")))

// Every call returns the same static object without taking a reference.
KELVORN_EXPORT void* GetPluginFactory() { return &factory; }

#ifdef _WIN32
// The load and unload hooks have nothing to set up or tear down and report success.
KELVORN_EXPORT bool InitDll() { return true; }
KELVORN_EXPORT bool ExitDll() { return true; }
#else
KELVORN_EXPORT bool ModuleEntry(void*) { return true; }
KELVORN_EXPORT bool ModuleExit() { return true; }
#endif
