// SPDX-License-Identifier: ISC
#include "PluginHost.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

namespace {
// The host that the static callback records into. It is per thread, so tests on different threads
// never share one. Each RecordingHost makes itself current and puts back the one it displaced when
// it is destroyed. Nested hosts therefore behave as a stack and must be destroyed in reverse order
// of creation.
thread_local RecordingHost* currentHost = nullptr;
}

RecordingHost::RecordingHost() : previous(currentHost) {
    answer = [](const HostCall& call) -> VstIntPtr { return call.opcode == audioMasterVersion ? 2400 : 0; };
    currentHost = this;
}

RecordingHost::~RecordingHost() { currentHost = previous; }

VstIntPtr RecordingHost::callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                  void* ptr, float opt) {
    const HostCall call{effect, opcode, index, value, ptr, opt};
    // With no host alive, the callback gives the same default answers but records nothing.
    if (!currentHost) return opcode == audioMasterVersion ? 2400 : 0;
    currentHost->calls.push_back(call);
    // A test that clears `answer` makes every request answer 0.
    return currentHost->answer ? currentHost->answer(call) : 0;
}

// Matching requests are copied in the order the plug-in sent them.
std::vector<HostCall> RecordingHost::callsWith(VstInt32 opcode) const {
    std::vector<HostCall> found;
    for (const auto& c : calls)
        if (c.opcode == opcode) found.push_back(c);
    return found;
}

#ifdef _WIN32
PluginModule::PluginModule(const std::string& path) : handle(LoadLibraryA(path.c_str())) {
    if (!handle)
        throw std::runtime_error("cannot load " + path + ": error " + std::to_string(GetLastError()));
}

PluginModule::~PluginModule() {
    if (handle) FreeLibrary(static_cast<HMODULE>(handle));
}

void* PluginModule::symbol(const char* name) const {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}
#else
// RTLD_NOW resolves every symbol at load time, so a missing import fails here rather than at the
// first call. RTLD_LOCAL keeps the module's symbols out of the global namespace.
PluginModule::PluginModule(const std::string& path) : handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    if (!handle) throw std::runtime_error(std::string("cannot load ") + path + ": " + dlerror());
}

PluginModule::~PluginModule() {
    if (handle) dlclose(handle);
}

void* PluginModule::symbol(const char* name) const { return dlsym(handle, name); }
#endif

VstPluginMainProc PluginModule::entry() const {
    return reinterpret_cast<VstPluginMainProc>(symbol("VSTPluginMain"));
}

PluginInstance::PluginInstance(const PluginModule& module, audioMasterCallback callback)
    : effect(module.entry()(callback)) {
    // A null record throws, so a constructed instance holds a record until close().
    if (!effect) throw std::runtime_error("the entry point returned no record");
}

PluginInstance::~PluginInstance() {
    // close() nulls the record, so an instance the test already closed is not closed a second
    // time.
    if (effect) close();
}

VstIntPtr PluginInstance::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

std::string PluginInstance::text(VstInt32 opcode, VstInt32 index, VstIntPtr value) {
    char buffer[256];
    // The buffer is zeroed so the string ends at the first zero byte, and it is empty if the
    // plug-in writes nothing. The plug-in must stay within the 256 bytes.
    std::memset(buffer, 0, sizeof buffer);
    dispatch(opcode, index, value, buffer);
    return std::string(buffer);
}

VstIntPtr PluginInstance::close() {
    // The record must not be used after effClose, so it is dropped here.
    const VstIntPtr answer = effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    effect = nullptr;
    return answer;
}

std::string kelvornModulePath() { return KELVORN_MODULE_PATH; }
std::string testModulePath() { return KELVORN_TEST_MODULE_PATH; }

// Google Test picks up this overload by name when it prints a HostCall in a failed assertion.
void PrintTo(const HostCall& call, std::ostream* out) {
    *out << "{effect " << call.effect << ", opcode " << call.opcode << ", index " << call.index << ", value "
         << call.value << ", ptr " << call.ptr << ", opt " << call.opt << "}";
}
