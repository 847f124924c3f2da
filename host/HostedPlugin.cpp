// SPDX-License-Identifier: ISC
#include "HostedPlugin.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "HostCallback.h"
#include "HostError.h"

namespace {

// Plug-ins often write past the documented bounds (8, 24, 64 characters), so
// every text request gets a generous buffer of zeros.
constexpr std::size_t kTextBuffer = 512;

// At most eight digits keeps std::stoi within int, and signs or spaces are rejected, so a parsed
// number is never negative.
bool allDigits(const std::string& s) {
    return !s.empty() && s.size() < 9 && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

bool sameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

}  // namespace

// The record comes from the module with this host's callback, and effOpen is sent before any other
// request.
HostedPlugin::HostedPlugin(const LoadedModule& module) : effect(module.createRecord(hostCallback)) {
    dispatch(effOpen);
}

HostedPlugin::~HostedPlugin() {
    // Closing while processing would skip effStopProcess and mains off, so stop() runs first.
    if (running) stop();
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}

VstIntPtr HostedPlugin::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

std::string HostedPlugin::text(VstInt32 opcode, VstInt32 index) {
    // The zeroed buffer is far larger than the documented limits, and the last byte is forced to
    // zero, so a plug-in that fills it still yields a terminated string.
    char buffer[kTextBuffer] = {};
    dispatch(opcode, index, 0, buffer);
    buffer[kTextBuffer - 1] = '\0';
    return buffer;
}

PluginIdentity HostedPlugin::identity() {
    PluginIdentity id;
    id.effectName = text(effGetEffectName, 0);
    id.vendor = text(effGetVendorString, 0);
    id.product = text(effGetProductString, 0);
    id.vendorVersion = static_cast<VstInt32>(dispatch(effGetVendorVersion));
    id.vstVersion = static_cast<VstInt32>(dispatch(effGetVstVersion));
    id.category = static_cast<VstInt32>(dispatch(effGetPlugCategory));
    id.uniqueID = effect->uniqueID;
    id.version = effect->version;
    return id;
}

int HostedPlugin::currentProgram() { return static_cast<int>(dispatch(effGetProgram)); }

std::string HostedPlugin::programName(int program) {
    char buffer[kTextBuffer] = {};
    // A nonzero reply means the plug-in named that program without the current program being
    // changed.
    if (dispatch(effGetProgramNameIndexed, program, -1, buffer)) {
        buffer[kTextBuffer - 1] = '\0';
        return buffer;
    }
    // A plug-in that cannot name other programs: visit the program, then
    // return to the one that was current.
    const int current = currentProgram();
    // Asking for the current program needs no switch, and so no bracketed set-program calls.
    if (program == current) return text(effGetProgramName, 0);
    setProgram(program);
    std::string name = text(effGetProgramName, 0);
    setProgram(current);
    return name;
}

void HostedPlugin::setProgram(int program) {
    // The change is bracketed by the begin and end notices so that the plug-in sees a complete
    // program switch.
    dispatch(effBeginSetProgram);
    dispatch(effSetProgram, 0, program);
    dispatch(effEndSetProgram);
}

void HostedPlugin::setProgramName(const std::string& name) {
    char buffer[kTextBuffer] = {};
    // Copies at most 511 characters into the zeroed buffer, so a longer name is cut but still
    // terminated.
    name.copy(buffer, kTextBuffer - 1);
    dispatch(effSetProgramName, 0, 0, buffer);
}

void HostedPlugin::setSampleRate(float sampleRate) {
    // The host state is updated first, so a plug-in that asks the callback during effSetSampleRate
    // gets the new rate.
    hostState().sampleRate = sampleRate;
    dispatch(effSetSampleRate, 0, 0, nullptr, sampleRate);
}

int HostedPlugin::findProgram(const std::string& numberOrName) {
    const int count = numPrograms();
    // A number is checked only against the count: with 4 programs, "3" gives 3, and "7" throws
    // naming programs 0 to 3.
    if (allDigits(numberOrName)) {
        const int number = std::stoi(numberOrName);
        if (number >= count)
            throw UsageError("program " + numberOrName + " does not exist: the plug-in has " +
                            (count > 0 ? "programs 0 to " + std::to_string(count - 1) : std::string("no programs")));
        return number;
    }
    // An exact name returns at once; otherwise the first caseless match is kept, so "echo" finds
    // "Echo" only when no program is named "echo" exactly.
    int caseless = -1;
    for (int p = 0; p < count; ++p) {
        const std::string name = programName(p);
        if (name == numberOrName) return p;
        if (caseless < 0 && sameIgnoringCase(name, numberOrName)) caseless = p;
    }
    if (caseless >= 0) return caseless;
    throw UsageError("no program named '" + numberOrName + "' (kelvorn info lists them)");
}

std::string HostedPlugin::paramName(int index) { return text(effGetParamName, index); }
std::string HostedPlugin::paramLabel(int index) { return text(effGetParamLabel, index); }
std::string HostedPlugin::paramDisplay(int index) { return text(effGetParamDisplay, index); }

float HostedPlugin::getParameter(int index) {
    // Without the entry the value reads as 0, and setParameter does nothing.
    return effect->getParameter ? effect->getParameter(effect, index) : 0.0f;
}

void HostedPlugin::setParameter(int index, float value) {
    if (effect->setParameter) effect->setParameter(effect, index, value);
}

int HostedPlugin::findParameter(const std::string& name) {
    int caseless = -1;
    for (int i = 0; i < numParams(); ++i) {
        const std::string candidate = paramName(i);
        if (candidate == name) return i;
        if (caseless < 0 && sameIgnoringCase(candidate, name)) caseless = i;
    }
    if (caseless >= 0) return caseless;
    // Or its number, as info lists them.
    if (allDigits(name) && name.size() < 6 && std::stoi(name) < numParams()) return std::stoi(name);
    throw UsageError("no parameter named '" + name + "' (kelvorn info lists them)");
}

void HostedPlugin::start(float sampleRate, VstInt32 blockSize) {
    // The callback's state is set before the dispatches, so the plug-in sees the new rate and
    // block size if it asks while reacting; processing turns true only after effStartProcess.
    HostState& state = hostState();
    state.sampleRate = sampleRate;
    state.blockSize = blockSize;
    dispatch(effSetSampleRate, 0, 0, nullptr, sampleRate);
    dispatch(effSetBlockSize, 0, blockSize);
    dispatch(effMainsChanged, 0, 1);
    dispatch(effStartProcess);
    state.processing = true;
    running = true;
}

void HostedPlugin::process(float** inputs, float** outputs, VstInt32 frames) {
    effect->processReplacing(effect, inputs, outputs, frames);
}

void HostedPlugin::stop() {
    hostState().processing = false;
    dispatch(effStopProcess);
    dispatch(effMainsChanged, 0, 0);
    running = false;
}
