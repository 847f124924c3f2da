// SPDX-License-Identifier: ISC
#include "LoadedModule.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#include "HostError.h"

namespace {

// dlerror texts may span lines; the command reports one.
std::string oneLine(const char* text) {
    // A null dlerror result becomes "unknown error"; line breaks become spaces.
    std::string s = text ? text : "unknown error";
    for (char& c : s)
        if (c == '\n' || c == '\r') c = ' ';
    return s;
}

}  // namespace

LoadedModule::LoadedModule(const std::string& path) : modulePath(path) {
    // The user names a file: without a slash, dlopen would search the
    // library path for it instead of the current folder.
    std::error_code ec;
    const auto file = std::filesystem::absolute(path, ec);
    // Checking existence and directories here gives clearer messages than dlopen's own text for
    // these cases.
    if (ec || !std::filesystem::exists(file, ec))
        throw HostError("cannot load plug-in module '" + path + "': No such file or directory");
    if (std::filesystem::is_directory(file, ec))
        throw HostError("cannot load plug-in module '" + path + "': it is a directory");
    // Clears any earlier error, so the dlerror call after a failed dlopen reports this failure.
    dlerror();
    // RTLD_NOW resolves every symbol at load time, so a missing one fails here rather than during
    // processing. RTLD_LOCAL keeps the module's symbols out of the global namespace.
    handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) throw HostError("cannot load plug-in module: " + oneLine(dlerror()));
    void* symbol = dlsym(handle, "VSTPluginMain");
    // "main" is tried only when VSTPluginMain is absent.
    if (!symbol) symbol = dlsym(handle, "main");
    if (!symbol) {
        // The handle is closed here because the destructor does not run for an object whose
        // constructor throws.
        dlclose(handle);
        handle = nullptr;
        throw HostError("plug-in module '" + path + "' has no VSTPluginMain or main entry point");
    }
    entry = reinterpret_cast<VstPluginMainProc>(symbol);
}

LoadedModule::~LoadedModule() {
    if (handle) dlclose(handle);
}

AEffect* LoadedModule::createRecord(audioMasterCallback callback) const {
    // Each call creates a new record.
    AEffect* effect = entry(callback);
    if (!effect) throw HostError("plug-in module '" + modulePath + "' returned no plug-in record");
    if (effect->magic != kEffectMagic)
        throw HostError("plug-in module '" + modulePath + "' returned a record without the VST magic number");
    // Driving the plug-in needs a dispatcher, a processReplacing function and the flag that
    // declares replacing processing.
    if (!effect->dispatcher || !effect->processReplacing || !(effect->flags & effFlagsCanReplacing))
        throw HostError("plug-in in '" + modulePath + "' does not support replacing 32-bit processing");
    // Accepts 1 to 64 outputs and 0 to 64 inputs. For example, a record with 0 outputs or with 65
    // inputs is refused, and the message gives both counts.
    if (effect->numOutputs < 1 || effect->numOutputs > 64 || effect->numInputs < 0 || effect->numInputs > 64)
        throw HostError("plug-in in '" + modulePath + "' declares " + std::to_string(effect->numInputs) +
                        " inputs and " + std::to_string(effect->numOutputs) + " outputs; kelvorn needs 1 to 64 outputs");
    return effect;
}
