// SPDX-License-Identifier: ISC
#include "ClapSession.h"

#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/plugin-factory.h>
#include <clap/process.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "ByteReader.h"
#include "ClapHost.h"
#include "ClapIdentity.h"
#include "ClapTail.h"
#include "GuardedChannel.h"
#include "KelvornCore.h"
#include "OutputCeiling.h"
#include "ParameterMapping.h"
#include "ParameterTable.h"
#include "ProgramTable.h"
#include "SavedState.h"

namespace kelvorn::fuzz {
namespace {

// Play runs at most this many steps per session, stopping earlier when the bytes run out.
constexpr int kMaxClapSteps = 400;
// The largest block: maxFrames is 1 + word % kMaxBlock, so blocks run from 1 to 8192 frames.
constexpr std::uint32_t kMaxBlock = 8192;
// pickActivation picks one of these four rates with its byte modulo 4.
constexpr double kRates[] = {44100.0, 48000.0, 96000.0, 22050.0};
// drawId returns one of these for its two top values (14 and 15), so texts and events also reach
// IDs outside the regular parameter indices, bypass and program.
constexpr clap_id kUnknownIds[] = {static_cast<clap_id>(kNumParams), 999, kClapProgramId + 1, CLAP_INVALID_ID};

// Counts for the whole process, summed over every session and written once at exit through
// clapSessionCounters.
ClapSessionCounters counters;
// A histogram of processed block sizes indexed by frame count; kMaxBlock + 1 entries, so a block
// of exactly kMaxBlock frames has a slot.
std::array<std::uint64_t, kMaxBlock + 1> blockCounts{};

// std::to_string prints a double with six decimals, which is enough for the failure messages.
std::string text(double value) { return std::to_string(value); }

// One instance as the host holds it, with the host's side of it.
struct Instance {
    Instance() = default;
    // Copying is deleted because the destructor destroys the plug-in; a copy would destroy it a
    // second time.
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;
    // Follows CLAP's order: stop processing, then deactivate, then destroy. A null plugin means
    // create was never reached or the factory returned nothing.
    ~Instance() {
        if (!plugin) return;
        if (processing) plugin->stop_processing(plugin);
        if (active) plugin->deactivate(plugin);
        plugin->destroy(plugin);
    }

    // Returns false when the factory returns null or init fails. Any extension pointer may stay
    // null, and callers check each one before use.
    bool create(const clap_plugin_factory_t& factory, const char* id) {
        plugin = factory.create_plugin(&factory, &host.host, id);
        if (!plugin || !plugin->init(plugin)) return false;
        params = static_cast<const clap_plugin_params_t*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
        state = static_cast<const clap_plugin_state_t*>(plugin->get_extension(plugin, CLAP_EXT_STATE));
        tail = static_cast<const ClapPluginTail*>(plugin->get_extension(plugin, kClapExtTail));
        return true;
    }
    // Stores whether activation succeeded. After a refusal, active stays false, so ensureRunning
    // tries again before the next block.
    void activate(double rate, std::uint32_t minFrames, std::uint32_t maxFrames) {
        active = plugin->activate(plugin, rate, minFrames, maxFrames);
    }
    // Undoes only the steps that succeeded, then clears both flags, leaving the instance inactive.
    void stop() {
        if (processing) plugin->stop_processing(plugin);
        if (active) plugin->deactivate(plugin);
        processing = active = false;
    }
    // Builds a CLAP call with one stereo input port and one stereo output port. The input and
    // output pointers may be the same arrays, as processCut passes them for in-place processing.
    // The const_cast is needed only because the buffer struct holds non-const pointers.
    clap_process_status process(const float* inL, const float* inR, float* outL, float* outR,
                                std::uint32_t frames, EventList& events, OutputEvents& sent) const {
        float* inputs[2] = {const_cast<float*>(inL), const_cast<float*>(inR)};
        float* outputs[2] = {outL, outR};
        clap_audio_buffer_t in{inputs, nullptr, 2, 0, 0};
        clap_audio_buffer_t out{outputs, nullptr, 2, 0, 0};
        clap_process_t p{};
        // In CLAP, -1 means the steady time is unknown; the zeroed transport stays null.
        p.steady_time = -1;
        p.frames_count = frames;
        p.audio_inputs = &in;
        p.audio_outputs = &out;
        p.audio_inputs_count = 1;
        p.audio_outputs_count = 1;
        p.in_events = events.input();
        p.out_events = sent.output();
        return plugin->process(plugin, &p);
    }

    ClapHost host;
    const clap_plugin_t* plugin = nullptr;
    const clap_plugin_params_t* params = nullptr;
    const clap_plugin_state_t* state = nullptr;
    const ClapPluginTail* tail = nullptr;
    bool active = false;
    bool processing = false;
};

// Every value of an instance's parameters, bit for bit comparable.
using Values = std::vector<double>;

// Drives two instances of the same plug-in with the same calls. The instance gets each block
// whole, with separate input and output; the twin gets it cut in two and in place. Their outputs
// must match bit for bit.
class Session {
public:
    explicit Session(ByteReader bytes) : bytes(bytes) {}
    std::string play(const clap_plugin_entry_t* entry);

private:
    std::string open(const clap_plugin_entry_t* entry);
    void pickActivation();
    void ensureRunning();
    void restart();
    void toggleProcessing();
    void reset();
    clap_id drawId();
    double drawValue(clap_id id);
    void drawEvents(EventList& list, std::uint32_t frames);
    int pitchStages(const EventList& events) const;
    std::uint32_t framesWithinBudget(std::uint32_t frames, int stages);
    void fillInput(float* left, float* right, std::uint32_t frames);
    std::string process();
    void processCut(const EventList& events, std::uint32_t frames, std::uint32_t split, GuardedChannel (&ios)[2]);
    std::string flush();
    std::string saveAndLoad();
    std::string refusedLoad(std::vector<unsigned char> saved);
    std::string texts();
    std::string textsOf(clap_id id);
    std::string textToValue(clap_id id, const char* text);
    const clap_param_info_t* infoOf(clap_id id) const;
    Values values(const Instance& one) const;
    std::string valuesInRange() const;
    std::string sentInRange(const OutputEvents& sent) const;
    std::string tailsAgree() const;

    // The session consumes its own copy of the reader, so the order of byte reads fixes the whole
    // session.
    ByteReader bytes;
    Instance instance, twin;
    // Filled from the instance in open and never changed afterwards, so the pointers infoOf
    // returns stay valid.
    std::vector<clap_param_info_t> infos;
    double rate = 44100.0;
    std::uint32_t minFrames = 1, maxFrames = kMaxBlock;
    // The session's frame budget and pitch-frame budget so far, charged only for blocks that
    // actually run.
    std::int64_t framesRun = 0;
    std::int64_t pitchFramesRun = 0;
    // The seed of the input noise, carried from block to block so the same bytes always give the
    // same samples.
    std::uint32_t noiseState = 1;
};

// ---- Opening, activation, the lifecycle ----

std::string Session::open(const clap_plugin_entry_t* entry) {
    // Only the factory's first plug-in is opened. Both instances come from the same descriptor,
    // and the twin's calls are never counted.
    const auto* factory = static_cast<const clap_plugin_factory_t*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
    if (!factory) return "the entry has no plug-in factory";
    const clap_plugin_descriptor_t* descriptor =
        factory->get_plugin_count(factory) > 0 ? factory->get_plugin_descriptor(factory, 0) : nullptr;
    if (!descriptor || !descriptor->id) return "the factory describes no plug-in";
    counters.pluginCalls += 2;
    if (!instance.create(*factory, descriptor->id) || !twin.create(*factory, descriptor->id))
        return "create_plugin or init failed";
    // Parameter infos come from the instance alone. An index whose get_info fails is skipped.
    // Without the params extension infos stays empty, and the range checks have nothing to test.
    const std::uint32_t count = instance.params ? instance.params->count(instance.plugin) : 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        clap_param_info_t info{};
        if (instance.params->get_info(instance.plugin, i, &info)) infos.push_back(info);
    }
    return {};
}

// A rate and frame bounds: any block size up to a maximum, some fixed.
void Session::pickActivation() {
    // One byte chooses both the rate and the minimum. For example, b = 13 gives rate index 13 % 4
    // = 1 (48000 Hz) and minimum choice (13 >> 2) % 3 = 0 (one frame).
    const std::uint8_t b = bytes.byte();
    rate = kRates[b % std::size(kRates)];
    maxFrames = 1 + bytes.word() % kMaxBlock;
    // The std::max keeps the middle choice at 1 or more when maxFrames is 1.
    const std::uint32_t mins[] = {1, std::max(maxFrames / 2, 1u), maxFrames};
    minFrames = mins[(b >> 2) % 3];
}

// Active and processing, as a process call needs. The twin's blocks are
// cut, so it may get fewer frames than the least the instance gets.
void Session::ensureRunning() {
    // The twin is activated with a minimum of 1 because processCut can give it a part shorter than
    // the instance's minimum.
    if (!instance.active) {
        ++counters.pluginCalls;
        instance.activate(rate, minFrames, maxFrames);
        twin.activate(rate, 1, maxFrames);
    }
    if (!instance.processing) {
        ++counters.pluginCalls;
        // A refused start leaves processing false, so the next block asks again.
        instance.processing = instance.plugin->start_processing(instance.plugin);
        twin.processing = twin.plugin->start_processing(twin.plugin);
    }
}

// Deactivate, and sometimes activate again at once at new settings.
void Session::restart() {
    const std::uint8_t b = bytes.byte();
    // Counts the stop_processing and deactivate calls whether or not the instances were running.
    counters.pluginCalls += 2;
    instance.stop();
    twin.stop();
    // An even byte leaves both inactive, and the next process call reactivates them with the
    // previous rate and bounds.
    if ((b & 1) == 0) return;  // inactive until the next block
    pickActivation();
    ensureRunning();
}

void Session::toggleProcessing() {
    // CLAP allows processing to start or stop only on an active plug-in. Both instances flip
    // together so their lifecycle states stay alike.
    if (!instance.active) return;
    ++counters.pluginCalls;
    for (Instance* one : {&instance, &twin}) {
        if (one->processing) one->plugin->stop_processing(one->plugin);
        else one->plugin->start_processing(one->plugin);
        one->processing = !one->processing;
    }
}

void Session::reset() {
    // CLAP allows reset only on an active plug-in. Both instances are reset, so the twins keep the
    // same state.
    if (!instance.active) return;
    ++counters.pluginCalls;
    instance.plugin->reset(instance.plugin);
    twin.plugin->reset(twin.plugin);
}

// ---- Parameter events ----

clap_id Session::drawId() {
    // Of the 16 values, those below kNumParams are used directly as parameter IDs. The rest up to
    // 11 give bypass, 12 and 13 give the program, and 14 and 15 take an extra byte to choose an
    // unknown ID.
    const std::uint8_t b = bytes.byte() % 16;
    if (b < kNumParams) return static_cast<clap_id>(b);
    if (b < 12) return kClapBypassId;
    if (b < 14) return kClapProgramId;
    return kUnknownIds[bytes.byte() % std::size(kUnknownIds)];
}

double Session::drawValue(clap_id id) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double special[] = {std::numeric_limits<double>::quiet_NaN(), inf, -inf, -1.0, 0.0, 1.0, 0.5, 1e30,
                              -3e38, 1e300, DBL_MAX, -DBL_MIN, 0.49, 0.51, 4.0, 4.5, 2.0, 5.0};
    const std::uint8_t kind = bytes.byte();
    if (kind % 4 == 0) return special[bytes.byte() % std::size(special)];
    const double top = id == kClapProgramId ? kNumNamedPrograms - 1 : 1.0;
    // word is 16 bits wide, so u covers [0, 1], with 65535 reaching exactly 1.
    const double u = static_cast<double>(bytes.word()) / 65535.0;
    if (kind % 4 == 3) return -0.25 * top + 1.5 * top * u;  // beyond the range too
    return top * u;
}

// Up to five events at times before `frames` (all at 0 when it is 0),
// sorted by time as CLAP requires; now and then one that is no parameter
// value of the core space, which the plug-in must pass over.
void Session::drawEvents(EventList& list, std::uint32_t frames) {
    // Each block gets from 0 to 5 events.
    const int count = bytes.byte() % 6;
    for (int i = 0; i < count; ++i) {
        const std::uint32_t time = frames == 0 ? 0 : bytes.word() % frames;
        const clap_id id = drawId();
        list.add(time, id, drawValue(id));
        // This byte is read for every event, even when it changes nothing, so later draws do not
        // depend on which odd case was hit.
        const std::uint8_t odd = bytes.byte();
        if (odd == 0xFE) list.events.back().header.type = CLAP_EVENT_PARAM_MOD;
        if (odd == 0xFF) list.events.back().header.space_id = CLAP_CORE_EVENT_SPACE_ID + 1;
    }
    // A stable sort keeps events that share a time in the order they were drawn.
    std::stable_sort(list.events.begin(), list.events.end(),
                     [](const auto& a, const auto& b) { return a.header.time < b.header.time; });
}

// ---- The budget ----

// Pitch stages that may be at work in a block with these events: a wall
// whose pitch is, or is set to, anything outside the unity band, and both
// walls when a program is chosen.
int Session::pitchStages(const EventList& events) const {
    // Choosing a program can set the pitch of both walls, so any program event counts every pitch
    // parameter.
    const bool program = std::any_of(events.events.begin(), events.events.end(),
                                     [](const auto& e) { return e.param_id == kClapProgramId; });
    int stages = 0;
    for (std::int32_t i = 0; i < kNumParams; ++i) {
        if (kParameters[i].display != ParameterDisplay::PitchFactor) continue;
        double now = 0.0;
        // A value that cannot be read counts as shifting, so the budget errs toward more stages.
        bool shifting = program || !instance.params ||
                        !instance.params->get_value(instance.plugin, static_cast<clap_id>(i), &now) ||
                        pitchFactor(static_cast<float>(now)) != 1.0f;
        for (const auto& e : events.events)
            shifting = shifting ||
                       (e.param_id == static_cast<clap_id>(i) && pitchFactor(static_cast<float>(e.value)) != 1.0f);
        stages += shifting ? 1 : 0;
    }
    return stages;
}

std::uint32_t Session::framesWithinBudget(std::uint32_t frames, int stages) {
    // Frames are capped by what the session has left, and the remaining pitch budget is shared
    // among the stages. For example, 1000 pitch frames left with 2 stages allows at most 500
    // frames.
    std::int64_t allowed = std::min<std::int64_t>(frames, kMaxClapFramesPerSession - framesRun);
    if (stages > 0)
        allowed = std::min<std::int64_t>(allowed, (kMaxClapPitchFramesPerSession - pitchFramesRun) / stages);
    // A block shorter than the activation minimum may not be sent, so the block is skipped and
    // nothing is charged.
    if (allowed < std::max<std::int64_t>(minFrames, 1)) return 0;
    framesRun += allowed;
    pitchFramesRun += allowed * stages;
    counters.pitchFrames += static_cast<std::uint64_t>(allowed * stages);
    return static_cast<std::uint32_t>(allowed);
}

// ---- A block ----

void Session::fillInput(float* left, float* right, std::uint32_t frames) {
    // Kind 0 is noise at 0.5, 1 is silence, 2 is an impulse every 97 frames, 3 is noise at 1e6,
    // and 4 is noise with one NaN and one infinity.
    const std::uint8_t kind = bytes.byte() % 5;
    const float level = kind == 3 ? 1e6f : 0.5f;
    for (std::uint32_t n = 0; n < frames; ++n) {
        noiseState = noiseState * 1664525u + 1013904223u;
        // noiseState >> 8 keeps 24 bits (0 to 16777215). Dividing by 2^23 and subtracting 1 gives
        // [-1, 1), which is then scaled by level.
        const float noise = level * (static_cast<float>(noiseState >> 8) / 8388608.0f - 1.0f);
        left[n] = kind == 1 ? 0.0f : kind == 2 ? (n % 97 == 0 ? 1.0f : 0.0f) : noise;
        right[n] = kind == 1 ? 0.0f : -0.5f * left[n];
    }
    if (kind == 4 && frames > 0) {
        // Both positions come from the last noise state, so the same bytes always hit the same
        // frames.
        left[noiseState % frames] = std::numeric_limits<float>::quiet_NaN();
        right[(noiseState >> 7) % frames] = std::numeric_limits<float>::infinity();
    }
}

// The twin's events: those before `split` in the first part, the others in
// the second with their times shifted.
void cutEvents(const EventList& all, std::uint32_t split, EventList& first, EventList& second) {
    // Each event is taken by value, so shifting its time leaves the caller's list intact. An event
    // at exactly split goes to the second part at time 0.
    for (auto e : all.events) {
        if (e.header.time < split) {
            first.events.push_back(e);
        } else {
            e.header.time -= split;
            second.events.push_back(e);
        }
    }
}

// First, any write outside the block, in the instance's outputs or the twin's buffers. Then bit
// equality of the two results. Then the ceiling, in a negated form that also rejects NaN.
std::string checkOutput(const GuardedChannel (&outs)[2], const GuardedChannel (&ios)[2], std::uint32_t frames,
                        std::uint32_t split) {
    for (const auto* channels : {&outs, &ios})
        for (const GuardedChannel& c : *channels)
            if (!c.guardsIntact(frames)) return "a block of " + std::to_string(frames) + " frames wrote outside them";
    for (int c = 0; c < 2; ++c)
        if (std::memcmp(outs[c].frames(), ios[c].frames(), frames * sizeof(float)) != 0)
            return "a block of " + std::to_string(frames) + " frames cut at " + std::to_string(split) +
                   " (in place) gave other bits";
    for (const GuardedChannel& c : outs)
        for (std::uint32_t n = 0; n < frames; ++n)
            if (!(std::fabs(c.frames()[n]) <= static_cast<float>(kCeiling)))
                return "an output sample not finite or above the ceiling, frame " + std::to_string(n);
    return {};
}

// The twin's block: cut in two at `split`, in place.
void Session::processCut(const EventList& events, std::uint32_t frames, std::uint32_t split,
                         GuardedChannel (&ios)[2]) {
    EventList first, second;
    cutEvents(events, split, first, second);
    OutputEvents sent;
    float* io[2] = {ios[0].frames(), ios[1].frames()};
    // A split of 0 sends the whole block as the second part, and a split equal to frames sends it
    // as the first. The twin's output events are gathered but not checked.
    if (split > 0) twin.process(io[0], io[1], io[0], io[1], split, first, sent);
    if (split < frames)
        twin.process(io[0] + split, io[1] + split, io[0] + split, io[1] + split, frames - split, second, sent);
}

std::string Session::process() {
    ensureRunning();
    // Any size in [minFrames, maxFrames]; the modulus is at least 1 because the minimum never
    // exceeds the maximum.
    std::uint32_t frames = minFrames + bytes.word() % (maxFrames - minFrames + 1);
    EventList events;
    // Events are drawn before the budget because pitchStages needs them.
    drawEvents(events, frames);
    frames = framesWithinBudget(frames, pitchStages(events));
    if (frames == 0) return {};
    // When the budget shrinks the block, late events move to its last frame. Clamping keeps the
    // list sorted.
    for (auto& e : events.events) e.header.time = std::min(e.header.time, frames - 1);
    const std::uint32_t split = bytes.word() % (frames + 1);
    GuardedChannel in[2] = {GuardedChannel(frames), GuardedChannel(frames)};
    GuardedChannel outs[2] = {GuardedChannel(frames), GuardedChannel(frames)};
    fillInput(in[0].frames(), in[1].frames(), frames);
    // The twin processes ios in place. kept is compared with in afterwards to catch a write into
    // the instance's separate input.
    GuardedChannel ios[2] = {in[0], in[1]};
    const GuardedChannel kept[2] = {in[0], in[1]};

    OutputEvents sent;
    const clap_process_status status = instance.process(in[0].frames(), in[1].frames(), outs[0].frames(),
                                                        outs[1].frames(), frames, events, sent);
    ++counters.processCalls;
    counters.frames += frames;
    counters.events += events.events.size();
    // frames is at most maxFrames, which is at most kMaxBlock, so the index is in range.
    ++blockCounts[frames];
    // The twin runs even when the instance refused the block, so both have seen the same calls.
    processCut(events, frames, split, ios);

    if (status == CLAP_PROCESS_ERROR) return "process refused a block of " + std::to_string(frames) + " frames";
    // memcmp rather than ==, because NaN never equals itself. The whole sample vectors are
    // compared, guards included.
    for (int c = 0; c < 2; ++c)  // (the bits: the inputs hold NaN now and then)
        if (std::memcmp(kept[c].samples.data(), in[c].samples.data(), in[c].samples.size() * sizeof(float)) != 0)
            return "a block changed its separate input";
    if (std::string broken = checkOutput(outs, ios, frames, split); !broken.empty()) return broken;
    if (std::string broken = sentInRange(sent); !broken.empty()) return broken;
    if (std::string broken = tailsAgree(); !broken.empty()) return broken;
    return valuesInRange();
}

// ---- Outside processing ----

std::string Session::flush() {
    // Flush events all sit at time 0. Both instances get the same list, and only the instance's
    // sent values are checked.
    if (!instance.params) return {};
    EventList events;
    drawEvents(events, 0);
    OutputEvents sent, twinSent;
    ++counters.pluginCalls;
    counters.events += events.events.size();
    instance.params->flush(instance.plugin, events.input(), sent.output());
    twin.params->flush(twin.plugin, events.input(), twinSent.output());
    if (std::string broken = sentInRange(sent); !broken.empty()) return broken;
    return valuesInRange();
}

// The state saved, then loaded back into both instances whole (it must
// change no value), or into the instance alone cut short or corrupted (it
// must be refused and change nothing, so the twins go on alike).
std::string Session::saveAndLoad() {
    // Two kinds in three go to refusedLoad. The step from 1 to 64 splits every stream read and
    // write into small pieces.
    if (!instance.state || !twin.state) return {};
    const std::uint8_t kind = bytes.byte();
    const std::size_t step = 1 + bytes.byte() % 64;  // bytes per read and write
    ClapStream saved(step), twinSaved(step);
    counters.pluginCalls += 2;
    if (!instance.state->save(instance.plugin, &saved.out) || !twin.state->save(twin.plugin, &twinSaved.out))
        return "the state could not be saved";
    // The twins have seen the same calls, so their saved bytes must be equal.
    if (saved.bytes != twinSaved.bytes) return "the twins saved other states";
    if (kind % 3 != 0) return refusedLoad(saved.bytes);
    const Values before = values(instance);
    // The state is loaded into both so the twins stay alike.
    for (Instance* one : {&instance, &twin}) {
        ClapStream load(step);
        load.bytes = saved.bytes;
        if (!one->state->load(one->plugin, &load.in)) return "the state just saved was refused";
    }
    if (values(instance) != before) return "loading the state just saved moved a value";
    return valuesInRange();
}

// saved is taken by value, so corrupting it leaves the caller's bytes untouched.
std::string Session::refusedLoad(std::vector<unsigned char> saved) {
    const std::uint8_t how = bytes.byte() % 6;
    const std::uint8_t by = 1 + bytes.byte() % 255;
    constexpr std::size_t kValues = 12;
    // In this layout, the parameter floats start at byte 12, 4 bytes each, and the bypass switch
    // follows them.
    constexpr std::size_t kSwitch = kValues + 4 * kNumParams;
    if (how == 0 || saved.size() != kSavedStateSize) {
        // by % size is always less than size, so the state is always shorter. For example, 100
        // bytes with by = 250 keeps 50. An empty state stays empty.
        saved.resize(saved.empty() ? 0 : by % saved.size());  // cut short
    } else if (how == 5) {
        // a parameter's value outside the range the plug-in declares
        constexpr float inf = std::numeric_limits<float>::infinity();
        const float odd[] = {std::numeric_limits<float>::quiet_NaN(), inf, -inf, 2.0f, -1.0f};
        const std::uint32_t bits = bitsOf(odd[by % std::size(odd)]);
        const std::size_t at = kValues + 4 * (by % kNumParams);
        // The value's bits are written least significant byte first.
        for (std::size_t b = 0; b < 4; ++b) saved[at + b] = static_cast<unsigned char>(bits >> (8 * b));
    } else {
        // a field that must be refused: the magic, the version, the program
        // number, the bypass switch
        const std::size_t at[] = {static_cast<std::size_t>(by % 4), 4, 11, kSwitch + 3};
        saved[at[how - 1]] ^= how == 1 ? by : 0x80;
    }
    const Values before = values(instance);
    // The load uses a step size of its own, not the one used by the save.
    ClapStream load(1 + by % 64);
    load.bytes = saved;
    ++counters.pluginCalls;
    if (instance.state->load(instance.plugin, &load.in))
        return "a state of " + std::to_string(saved.size()) + " bytes, cut short or corrupted, was loaded";
    if (values(instance) != before) return "a refused state moved a value";
    return {};
}

// ---- Texts ----

// Every parameter's texts, then those of an ID the session draws (perhaps
// one the plug-in does not have).
std::string Session::texts() {
    if (!instance.params) return {};
    for (const auto& info : infos)
        if (std::string broken = textsOf(info.id); !broken.empty()) return broken;
    return textsOf(drawId());
}

// The text of an odd value in a small buffer (which it must not overrun,
// and in which it must end), then that text or an odd one read back.
std::string Session::textsOf(clap_id id) {
    const double value = drawValue(id);
    // The sizes include 0 and tiny buffers to test truncation. The 16 bytes of slack past size
    // keep their fill byte unless the plug-in overruns.
    constexpr std::uint32_t kSizes[] = {0, 1, 2, 3, 4, 6, 8, 12, 16, 32, 64, CLAP_NAME_SIZE};
    const std::uint32_t size = kSizes[bytes.byte() % std::size(kSizes)];
    constexpr std::size_t kSlack = 16;
    // The fill is not NUL, so the terminated check below sees only a NUL the plug-in wrote.
    std::vector<char> buffer(size + kSlack, '\x5a');
    ++counters.pluginCalls;
    const bool shown = instance.params->value_to_text(instance.plugin, id, value, buffer.data(), size);
    if (std::any_of(buffer.begin() + size, buffer.end(), [](char c) { return c != '\x5a'; }))
        return "the text of " + text(value) + " for " + std::to_string(id) + " overran " + std::to_string(size) +
               " bytes";
    // A terminator counts only if it lies within the size the plug-in was given.
    const bool terminated = size > 0 && std::memchr(buffer.data(), '\0', size) != nullptr;
    if (shown && size > 0 && !terminated) return "the text of " + text(value) + " is not terminated";
    if (shown && !infoOf(id)) return "a text for the unknown ID " + std::to_string(id);

    const std::string odd[] = {"", " ", "nan", "NaN dB", "inf", "-inf", "1e999", "-1e999", "Off", "on", " 3 ",
                               "-6 dB", "0.5x", "250 ms", "+3 st", "99999999999999999999", "-0", "0x10", "1,5",
                               "\xff\xfe", "On Off", std::string(300, '9'), kNamedPrograms[0].name, "4.5", "-1"};
    const std::uint8_t pick = bytes.byte();
    // An even pick reads back the plug-in's own text when there is one; otherwise one of the odd
    // strings is used.
    if (shown && terminated && pick % 2 == 0) return textToValue(id, buffer.data());
    return textToValue(id, odd[pick % std::size(odd)].c_str());
}

// A text read back must mean a value within the parameter's range.
std::string Session::textToValue(clap_id id, const char* text) {
    // read starts at NaN, so success reported without writing a value fails the range check.
    double read = std::numeric_limits<double>::quiet_NaN();
    ++counters.pluginCalls;
    // Refusing a text is allowed; only an accepted text is checked.
    if (!instance.params->text_to_value(instance.plugin, id, text, &read)) return {};
    const clap_param_info_t* info = infoOf(id);
    if (!info) return "the text \"" + std::string(text) + "\" read for the unknown ID " + std::to_string(id);
    if (!(read >= info->min_value && read <= info->max_value))
        return "the text \"" + std::string(text) + "\" read as " + std::to_string(read) + " for ID " +
               std::to_string(id) + ", outside its range";
    return {};
}

// ---- Checks on values and the tail ----

const clap_param_info_t* Session::infoOf(clap_id id) const {
    // A linear search of the infos gathered in open; null means the plug-in did not list the ID.
    const auto it = std::find_if(infos.begin(), infos.end(), [id](const auto& info) { return info.id == id; });
    return it == infos.end() ? nullptr : &*it;
}

Values Session::values(const Instance& one) const {
    Values all;
    for (const auto& info : infos) {
        double v = 0.0;
        // get_value's result is ignored here; a failed read leaves 0 in the list.
        one.params->get_value(one.plugin, info.id, &v);
        all.push_back(v);
    }
    return all;
}

std::string Session::valuesInRange() const {
    for (const auto& info : infos) {
        double v = 0.0;
        // Unlike values, a failed read here counts as broken.
        if (!instance.params->get_value(instance.plugin, info.id, &v))
            return "no value for ID " + std::to_string(info.id);
        if (!(v >= info.min_value && v <= info.max_value))
            return "ID " + std::to_string(info.id) + " has the value " + text(v) + ", outside its range";
    }
    return {};
}

std::string Session::sentInRange(const OutputEvents& sent) const {
    for (const auto& e : sent.values) {
        const clap_param_info_t* info = infoOf(e.param_id);
        if (!info) return "the plug-in sent a value for the unknown ID " + std::to_string(e.param_id);
        // Like the other range checks, the comparison is negated so that NaN fails.
        if (!(e.value >= info->min_value && e.value <= info->max_value))
            return "the plug-in sent ID " + std::to_string(e.param_id) + " the value " + text(e.value);
    }
    return {};
}

std::string Session::tailsAgree() const {
    if (!instance.tail || !twin.tail) return {};
    const std::uint32_t frames = instance.tail->get(instance.plugin);
    if (frames != twin.tail->get(twin.plugin)) return "the twins' tails differ";
    // A finite tail longer than one wall's tail is reported; the endless marker is allowed.
    if (frames != kClapEndlessTail && frames > static_cast<std::uint32_t>(KelvornCore::kOneWallTail))
        return "a tail of " + std::to_string(frames) + " frames";
    return {};
}

// ---- The session ----

std::string Session::play(const clap_plugin_entry_t* entry) {
    // Counted before open, so a session whose open fails still counts.
    ++counters.sessions;
    if (std::string broken = open(entry); !broken.empty()) return broken;
    pickActivation();
    if (bytes.byte() & 1) ensureRunning();
    for (int step = 0; step < kMaxClapSteps && !bytes.done(); ++step) {
        std::string broken;
        // Values 0 to 5 pick the other steps, and 6 to 9 pick process, so about four steps in ten
        // are blocks.
        switch (bytes.byte() % 10) {
            case 0: broken = flush(); break;
            case 1: reset(); break;
            case 2: restart(); break;
            case 3: toggleProcessing(); break;
            case 4: broken = saveAndLoad(); break;
            case 5: broken = texts(); break;
            default: broken = process(); break;
        }
        if (!broken.empty()) return "step " + std::to_string(step) + ": " + broken;
    }
    return {};
}

}  // namespace

const ClapSessionCounters& clapSessionCounters() { return counters; }

// Returns the smallest block size at which the cumulative count reaches half of all process calls.
// For example, blocks of 64, 64 and 512 give 64, because at 64 the count is 2 and 2·2 ≥ 3. With no
// blocks, it returns 0.
std::uint32_t clapMedianBlock() {
    std::uint64_t seen = 0;
    for (std::uint32_t frames = 0; frames <= kMaxBlock; ++frames) {
        seen += blockCounts[frames];
        if (2 * seen >= counters.processCalls && seen > 0) return frames;
    }
    return 0;
}

std::string runClapSession(const clap_plugin_entry_t* entry, const std::uint8_t* data, std::size_t size) {
    // Each input gets a fresh session, and the Instance destructors tear both plug-ins down when
    // it returns, whether a check failed or not.
    Session session{ByteReader(data, size)};
    return session.play(entry);
}

}  // namespace kelvorn::fuzz
