// SPDX-License-Identifier: ISC
// The LV2 binary loaded as a host loads it: dlopen, then lv2_descriptor(0).
#pragma once

#include <dlfcn.h>
#include <lv2/core/lv2.h>

class Lv2Library {
public:
    Lv2Library() : handle(dlopen(KELVORN_LV2_BINARY, RTLD_NOW | RTLD_LOCAL)) {
        if (!handle) return;
        entry = reinterpret_cast<const LV2_Descriptor* (*)(uint32_t)>(dlsym(handle, "lv2_descriptor"));
        if (entry) descriptor = entry(0);
    }
    ~Lv2Library() {
        if (handle) dlclose(handle);
    }
    Lv2Library(const Lv2Library&) = delete;
    Lv2Library& operator=(const Lv2Library&) = delete;

    void* handle;
    const LV2_Descriptor* (*entry)(uint32_t) = nullptr;
    const LV2_Descriptor* descriptor = nullptr;  // null when the binary or its entry is missing
};
