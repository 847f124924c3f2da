// SPDX-License-Identifier: ISC
#include "Vst3Session.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "ByteReader.h"
#include "GuardedChannel.h"
#include "KelvornCore.h"
#include "OutputCeiling.h"
#include "ParameterMapping.h"
#include "ParameterTable.h"
#include "SavedState.h"
#include "Vst3Host.h"
#include "Vst3Identity.h"

namespace kelvorn::fuzz {
namespace {

// Bounds the steps of a session; the loop in play also ends when the bytes run out.
constexpr int kMaxVst3Steps = 400;
// The largest maximum block pickSetup may choose; the block-length histogram has one more entry
// than this.
constexpr std::uint32_t kMaxBlock = 8192;
// The length, in 16-bit units, of the text buffers that the controller's string calls are given.
constexpr std::int32_t kTextUnits = 128;
constexpr double kRates[] = {44100.0, 48000.0, 96000.0, 22050.0};
// IDs the session sends besides parameters, bypass and program: the first one past the parameters,
// two others, and all bits set.
constexpr v3_param_id kUnknownIds[] = {static_cast<v3_param_id>(kNumParams), 999, vst3::kProgramId + 1,
                                       0xFFFFFFFFu};
// The IDs whose shown values are compared and range-checked, and whose texts are formatted each
// time texts() runs.
constexpr v3_param_id kHostIds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, vst3::kBypassId, vst3::kProgramId};

// Counts summed over every session in the process, for the summary written at exit.
Vst3SessionCounters counters;
// The number of blocks of each length 0..kMaxBlock; vst3MedianBlock walks it.
std::array<std::uint64_t, kMaxBlock + 1> blockCounts{};

std::string text(double value) { return std::to_string(value); }

// One instance as the host holds it, with what the host knows of it.
struct Instance {
    explicit Instance(v3_plugin_factory** factory) : vst3(factory) {}
    // Undoes only what the flags record: processing is turned off, then the instance is
    // deactivated, then terminated; nothing happens if initialize never succeeded.
    ~Instance() {
        if (!initialized) return;
        if (processing) vst3.setProcessing(false);
        if (active) vst3.setActive(false);
        v3_cpp_obj_terminate(vst3.component);
    }
    // The instance is marked initialized before the buses are set, so the destructor terminates it
    // even when the stereo arrangement is refused.
    bool open() {
        if (!vst3.complete() || v3_cpp_obj_initialize(vst3.component, nullptr) != V3_OK) return false;
        initialized = true;
        v3_speaker_arrangement in = V3_SPEAKER_L | V3_SPEAKER_R, out = in;
        return v3_cpp_obj(vst3.processor)->set_bus_arrangements(vst3.processor, &in, 1, &out, 1) == V3_OK;
    }
    // The flags are cleared whatever the calls return, so ensureRunning will set the instance up
    // again.
    void stop() {
        if (processing) vst3.setProcessing(false);
        if (active) vst3.setActive(false);
        processing = active = false;
    }
    // Wraps the buffers as one stereo input bus and one stereo output bus in realtime 32-bit mode;
    // the plug-in's own output parameter changes go into a local and are dropped.
    v3_result process(float* inL, float* inR, float* outL, float* outR, std::uint32_t frames,
                      ParameterChanges& changes) {
        float* in[2] = {inL, inR};
        float* out[2] = {outL, outR};
        v3_audio_bus_buffers inputs{};
        inputs.num_channels = 2;
        inputs.channel_buffers_32 = in;
        v3_audio_bus_buffers outputs{};
        outputs.num_channels = 2;
        outputs.channel_buffers_32 = out;
        ParameterChanges sent;
        v3_process_data data{};
        data.process_mode = V3_REALTIME;
        data.symbolic_sample_size = V3_SAMPLE_32;
        data.nframes = static_cast<std::int32_t>(frames);
        data.num_input_buses = 1;
        data.num_output_buses = 1;
        data.inputs = &inputs;
        data.outputs = &outputs;
        data.input_params = changes.changes();
        data.output_params = sent.changes();
        return vst3.process(data);
    }
    std::uint32_t tail() const { return v3_cpp_obj(vst3.processor)->get_tail_samples(vst3.processor); }
    double shown(v3_param_id id) const {
        return v3_cpp_obj(vst3.controller)->get_parameter_normalised(vst3.controller, id);
    }

    Vst3Instance vst3;
    // What the host believes about the instance; ensureRunning, toggleProcessing and stop keep
    // these flags in step with the calls they make.
    bool initialized = false;
    bool active = false;
    bool processing = false;
};

// Every value the controller shows, bit for bit comparable.
using Shown = std::vector<std::uint64_t>;

// Drives the same decoded call sequence into two instances, so that any observable difference
// between them, or any value out of range, becomes a finding.
class Session {
public:
    Session(ByteReader bytes, v3_plugin_factory** factory) : bytes(bytes), instance(factory), twin(factory) {}
    std::string play();

private:
    std::string open();
    void pickSetup();
    void ensureRunning();
    void restart();
    void toggleProcessing();
    v3_param_id drawId();
    double drawValue();
    void drawChanges(ParameterChanges& changes);
    void notePitchMoves(const ParameterChanges& changes);
    std::uint32_t framesWithinBudget(std::uint32_t frames);
    void fillInput(float* left, float* right, std::uint32_t frames);
    std::string process();
    void processCut(ParameterChanges& changes, std::uint32_t frames, std::uint32_t split, GuardedChannel (&ios)[2]);
    std::string setShown();
    std::string texts();
    std::string textOf(v3_param_id id);
    std::string valueOf(v3_param_id id);
    std::string saveAndLoad();
    std::string refusedLoad(std::vector<unsigned char> saved);
    Shown shown(const Instance& one) const;
    std::string shownInRange() const;
    std::string tailsAgree() const;

    ByteReader bytes;
    Instance instance, twin;
    double rate = 44100.0;
    // The host's maximum block, 1..kMaxBlock; block lengths and change offsets are drawn below it.
    std::uint32_t maxFrames = kMaxBlock;
    bool pitchMoved[kNumParams] = {};  // a pitch stage that may be at work
    // Totals spent against the session budgets in framesWithinBudget.
    std::int64_t framesRun = 0;
    std::int64_t pitchFramesRun = 0;
    std::uint32_t noiseState = 1;
};

// ---- Opening, setup, the lifecycle ----

std::string Session::open() {
    counters.pluginCalls += 2;
    if (!instance.open() || !twin.open()) return "an instance, its interfaces or its initialize failed";
    // The budget starts from the pitch values shown after initialize: a default factor away from
    // unity counts as a working stage from the first block.
    for (std::int32_t i = 0; i < kNumParams; ++i)
        pitchMoved[i] = kParameters[i].display == ParameterDisplay::PitchFactor &&
                        pitchFactor(static_cast<float>(instance.shown(static_cast<v3_param_id>(i)))) != 1.0f;
    return {};
}

// A rate and a maximum block, set while inactive as VST3 requires.
void Session::pickSetup() {
    rate = kRates[bytes.byte() % std::size(kRates)];
    // Example: a word of 8192 gives 1 + 0 = 1 frame, and a word of 8191 gives 8192.
    maxFrames = 1 + bytes.word() % kMaxBlock;
}

// Checks only the main instance's flags and then acts on both, so the twin gets the same calls
// even when its own results differed.
void Session::ensureRunning() {
    if (!instance.active) {
        counters.pluginCalls += 2;
        for (Instance* one : {&instance, &twin}) {
            // setup comes before setActive; the active flag records whether activation succeeded.
            one->vst3.setup(rate, static_cast<std::int32_t>(maxFrames));
            one->active = one->vst3.setActive(true) == V3_OK;
        }
    }
    if (!instance.processing) {
        ++counters.pluginCalls;
        for (Instance* one : {&instance, &twin}) one->processing = one->vst3.setProcessing(true) == V3_OK;
    }
}

// Stop and deactivate, and sometimes activate again at once at new settings.
void Session::restart() {
    const std::uint8_t b = bytes.byte();
    counters.pluginCalls += 2;
    instance.stop();
    twin.stop();
    // An even byte leaves both instances stopped; the next process call restarts them with the
    // previous rate and block.
    if ((b & 1) == 0) return;  // inactive until the next block
    pickSetup();
    ensureRunning();
}

// Only when active; the flag flips whatever setProcessing returns, so the next toggle undoes this
// one.
void Session::toggleProcessing() {
    if (!instance.active) return;
    ++counters.pluginCalls;
    for (Instance* one : {&instance, &twin}) {
        one->vst3.setProcessing(!one->processing);
        one->processing = !one->processing;
    }
}

// ---- Parameter changes ----

v3_param_id Session::drawId() {
    // A b below kNumParams picks that parameter, the values from there up to 11 pick bypass, 12
    // and 13 pick program, and 14 and 15 pick one of the unknown IDs with another byte.
    const std::uint8_t b = bytes.byte() % 16;
    if (b < kNumParams) return static_cast<v3_param_id>(b);
    if (b < 12) return vst3::kBypassId;
    if (b < 14) return vst3::kProgramId;
    return kUnknownIds[bytes.byte() % std::size(kUnknownIds)];
}

double Session::drawValue() {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double special[] = {std::numeric_limits<double>::quiet_NaN(), inf, -inf, -1.0, 0.0, 1.0, 0.5, 1e30,
                              -3e38, 1e300, DBL_MAX, -DBL_MIN, 0.49, 0.51, 2.0, 1.0 + DBL_EPSILON};
    const std::uint8_t kind = bytes.byte();
    // One draw in four is special: NaN, infinities, values just past 0 or 1, or huge magnitudes.
    if (kind % 4 == 0) return special[bytes.byte() % std::size(special)];
    const double u = static_cast<double>(bytes.word()) / 65535.0;
    // Kind 3 maps the word to -0.25..1.25, so both ends fall outside 0..1; kinds 1 and 2 stay
    // within 0..1.
    if (kind % 4 == 3) return -0.25 + 1.5 * u;  // beyond the range too
    return u;
}

// Up to five queues (a drawn ID may come twice, adding to its queue), each
// of up to three points at any offset the block may have.
void Session::drawChanges(ParameterChanges& changes) {
    // 0..5 queues; offsets are drawn below maxFrames and later clamped into the block actually
    // run.
    const int count = bytes.byte() % 6;
    for (int i = 0; i < count; ++i) {
        const v3_param_id id = drawId();
        const int points = 1 + bytes.byte() % 3;
        for (int p = 0; p < points; ++p)
            changes.add(id, static_cast<std::int32_t>(bytes.word() % maxFrames), drawValue());
    }
}

// ---- The budget ----

// A wall's pitch stage may be at work once its pitch has been set to
// anything outside the unity band, or a program or a state was loaded.
void Session::notePitchMoves(const ParameterChanges& changes) {
    for (const auto& queue : changes.queues)
        for (std::int32_t i = 0; i < kNumParams; ++i) {
            if (kParameters[i].display != ParameterDisplay::PitchFactor) continue;
            // A program change may set any pitch, so it marks every pitch stage.
            const bool program = queue->id == vst3::kProgramId;
            // Only the queue's last point decides, as the value the parameter ends on.
            const bool moved = queue->id == static_cast<v3_param_id>(i) && !queue->points.empty() &&
                               pitchFactor(static_cast<float>(queue->points.back().second)) != 1.0f;
            // Marks are never cleared: the budget assumes that a stage, once moved, may still be
            // working.
            pitchMoved[i] = pitchMoved[i] || program || moved;
        }
}

std::uint32_t Session::framesWithinBudget(std::uint32_t frames) {
    // Each marked pitch parameter counts as one stage, and a frame costs one pitch frame per
    // stage.
    const auto stages = static_cast<std::int64_t>(std::count(std::begin(pitchMoved), std::end(pitchMoved), true));
    std::int64_t allowed = std::min<std::int64_t>(frames, kMaxVst3FramesPerSession - framesRun);
    if (stages > 0)
        allowed = std::min<std::int64_t>(allowed, (kMaxVst3PitchFramesPerSession - pitchFramesRun) / stages);
    // Clamps to zero once a budget is spent.
    allowed = std::max<std::int64_t>(allowed, 0);
    framesRun += allowed;
    pitchFramesRun += allowed * stages;
    counters.pitchFrames += static_cast<std::uint64_t>(allowed * stages);
    return static_cast<std::uint32_t>(allowed);
}

// ---- A block ----

void Session::fillInput(float* left, float* right, std::uint32_t frames) {
    // Kind 0 is noise at 0.5, 1 is silence, 2 is an impulse every 97 frames, 3 is noise at 1e6,
    // and 4 is noise with one NaN on the left and one infinity on the right at byte-drawn frames.
    const std::uint8_t kind = bytes.byte() % 5;
    const float level = kind == 3 ? 1e6f : 0.5f;
    for (std::uint32_t n = 0; n < frames; ++n) {
        // The noise state persists across blocks, so successive blocks continue one sequence.
        noiseState = noiseState * 1664525u + 1013904223u;
        const float noise = level * (static_cast<float>(noiseState >> 8) / 8388608.0f - 1.0f);
        left[n] = kind == 1 ? 0.0f : kind == 2 ? (n % 97 == 0 ? 1.0f : 0.0f) : noise;
        right[n] = kind == 1 ? 0.0f : -0.5f * left[n];
    }
    if (kind == 4 && frames > 0) {
        left[bytes.word() % frames] = std::numeric_limits<float>::quiet_NaN();
        right[bytes.word() % frames] = std::numeric_limits<float>::infinity();
    }
}

// Checks, in order, the guard zones of all four buffers, the bit equality of the instance's output
// with the twin's in-place result, and that every output sample is finite and within the ceiling.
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

// The twin's block: cut in two at `split`, in place, every change with the
// first part (where they apply at its start, as in the whole block).
void Session::processCut(ParameterChanges& changes, std::uint32_t frames, std::uint32_t split,
                         GuardedChannel (&ios)[2]) {
    // The second part gets no changes.
    ParameterChanges none;
    float* io[2] = {ios[0].frames(), ios[1].frames()};
    twin.process(io[0], io[1], io[0], io[1], split, changes);
    // A split at frames leaves the second part empty, so it is skipped; a split at 0 sends a first
    // part of zero frames carrying all the changes.
    if (split < frames)
        twin.process(io[0] + split, io[1] + split, io[0] + split, io[1] + split, frames - split, none);
}

std::string Session::process() {
    // Blocks are processed only once setup, activation and processing are on.
    ensureRunning();
    ParameterChanges changes;
    const std::uint32_t word = bytes.word();
    // A word with word % 61 == 60 gives an empty block; otherwise the block has 1..maxFrames
    // frames, so a word of 100 with maxFrames 64 gives 1 + 36 = 37.
    std::uint32_t frames = word % 61 == 60 ? 0 : 1 + word % maxFrames;  // now and then none at all
    drawChanges(changes);
    // Marked before the budget is taken, so this block's own pitch moves are charged.
    notePitchMoves(changes);
    const std::uint32_t drawn = frames;
    frames = framesWithinBudget(frames);
    // A block drawn empty is still processed; only a non-empty block trimmed to nothing is
    // dropped.
    if (drawn > 0 && frames == 0) return {};  // the budget is spent
    for (auto& queue : changes.queues)  // every point inside the block
        for (auto& point : queue->points)
            point.first = std::min(point.first, static_cast<std::int32_t>(std::max(frames, 1u) - 1));
    // The split lies in 0..frames inclusive.
    const std::uint32_t split = bytes.word() % (frames + 1);
    GuardedChannel in[2] = {GuardedChannel(frames), GuardedChannel(frames)};
    GuardedChannel outs[2] = {GuardedChannel(frames), GuardedChannel(frames)};
    fillInput(in[0].frames(), in[1].frames(), frames);
    // ios copies the input before the instance runs, and kept holds another copy to detect writes
    // into the separate input.
    GuardedChannel ios[2] = {in[0], in[1]};
    const GuardedChannel kept[2] = {in[0], in[1]};

    const v3_result result =
        instance.process(in[0].frames(), in[1].frames(), outs[0].frames(), outs[1].frames(), frames, changes);
    ++counters.processCalls;
    counters.frames += frames;
    for (const auto& queue : changes.queues) counters.points += queue->points.size();
    // frames never exceeds maxFrames, so the histogram index stays in range.
    ++blockCounts[frames];
    // The twin runs before any check, so both instances have had the same calls whatever the
    // outcome.
    processCut(changes, frames, split, ios);

    if (result != V3_OK) return "process refused a block of " + std::to_string(frames) + " frames";
    for (int c = 0; c < 2; ++c)  // (the bits: the inputs hold NaN now and then)
        if (std::memcmp(kept[c].samples.data(), in[c].samples.data(), in[c].samples.size() * sizeof(float)) != 0)
            return "a block changed its separate input";
    if (std::string broken = checkOutput(outs, ios, frames, split); !broken.empty()) return broken;
    return tailsAgree();
}

// ---- The controller ----

// A value set as a host's editor sets it (the processor is not told).
std::string Session::setShown() {
    const v3_param_id id = drawId();
    const double value = drawValue();
    ++counters.pluginCalls;
    // Only the controllers are set, so the processors keep their values and the twins still
    // process alike.
    for (Instance* one : {&instance, &twin})
        v3_cpp_obj(one->vst3.controller)->set_parameter_normalised(one->vst3.controller, id, value);
    // Only the main instance's shown values are checked; the twin received the same call.
    if (std::string broken = shownInRange(); !broken.empty())
        return "after setting ID " + std::to_string(id) + " to " + text(value) + ": " + broken;
    return {};
}

// The text of an odd value for every parameter, then for a drawn ID; then a
// text read back for a drawn ID.
std::string Session::texts() {
    for (const v3_param_id id : kHostIds)
        if (std::string broken = textOf(id); !broken.empty()) return broken;
    if (std::string broken = textOf(drawId()); !broken.empty()) return broken;
    return valueOf(drawId());
}

// The text must end inside the 128 units and write nothing past them.
std::string Session::textOf(v3_param_id id) {
    const double value = drawValue();
    // Every unit starts as a mark, and the 16 units past kTextUnits must keep it.
    constexpr std::int16_t kMark = 0x5a5a;
    std::vector<std::int16_t> buffer(kTextUnits + 16, kMark);
    ++counters.pluginCalls;
    const v3_result result = v3_cpp_obj(instance.vst3.controller)
                                 ->get_parameter_string_for_value(instance.vst3.controller, id, value, buffer.data());
    if (std::any_of(buffer.begin() + kTextUnits, buffer.end(), [](std::int16_t u) { return u != kMark; }))
        return "the text of " + text(value) + " for ID " + std::to_string(id) + " overran its 128 units";
    // A call that reports success must leave a zero unit within the first 128.
    if (result == V3_OK && std::find(buffer.begin(), buffer.begin() + kTextUnits, 0) == buffer.begin() + kTextUnits)
        return "the text of " + text(value) + " for ID " + std::to_string(id) + " is not terminated";
    return {};
}

// An odd text (or one unit of it changed to a non-ASCII one) read as a
// value: a value read must lie within 0..1.
std::string Session::valueOf(v3_param_id id) {
    // Texts that are empty, padded, non-numeric, overflowing, underflowing or malformed.
    const std::string odd[] = {"", " ", "nan", "NaN dB", "inf", "-inf", "1e999", "-1e999", "Off", "On", " 3 ",
                               "-6 dB", "0.5x", "250 ms", "+3 st", "99999999999999999999", "-0", "0x10", "1,5",
                               "On Off", std::string(127, '9'), "-1e-320", "4.5", "-1", "720", "-720 deg"};
    const std::uint8_t pick = bytes.byte();
    const std::string& chosen = odd[pick % std::size(odd)];
    std::int16_t input[kTextUnits] = {};
    // At most 127 units are copied, so input[127] stays 0 and the text is always terminated.
    std::copy_n(chosen.begin(), std::min<std::size_t>(chosen.size(), kTextUnits - 1), input);
    const std::uint8_t where = bytes.byte();
    // An odd byte replaces one unit with 0xD800 plus the byte, a value in the UTF-16 surrogate
    // range.
    if (where & 1 && !chosen.empty()) input[where % chosen.size()] = static_cast<std::int16_t>(0xD800 + where);
    // Starts as NaN, so a call that reports success without writing fails the range check.
    double read = std::numeric_limits<double>::quiet_NaN();
    ++counters.pluginCalls;
    // A refused text is accepted; only a value actually read must lie within 0..1.
    if (v3_cpp_obj(instance.vst3.controller)
            ->get_parameter_value_for_string(instance.vst3.controller, id, input, &read) != V3_OK)
        return {};
    if (!(read >= 0.0 && read <= 1.0))
        return "the text \"" + chosen + "\" read as " + text(read) + " for ID " + std::to_string(id);
    return {};
}

// Values are kept as raw bits, so NaN equals NaN and -0 differs from 0 in comparisons.
Shown Session::shown(const Instance& one) const {
    Shown all;
    for (const v3_param_id id : kHostIds) {
        const double v = one.shown(id);
        std::uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        all.push_back(bits);
    }
    return all;
}

std::string Session::shownInRange() const {
    for (const v3_param_id id : kHostIds) {
        const double v = instance.shown(id);
        if (!(v >= 0.0 && v <= 1.0)) return "ID " + std::to_string(id) + " shows " + text(v) + ", outside 0..1";
    }
    return {};
}

// ---- The state ----

// The state saved, then set back into both instances whole (it must change
// nothing), or into the instance alone cut short or corrupted (it must fail
// and change nothing, so the twins go on alike).
std::string Session::saveAndLoad() {
    // When kind mod 3 is 0, the whole state is reloaded into both twins; the other two draws in
    // three go to refusedLoad.
    const std::uint8_t kind = bytes.byte();
    counters.pluginCalls += 2;
    const std::vector<unsigned char> saved = instance.vst3.state();
    // The saved state must have the fixed size, and the twins, having had the same calls, must
    // save the same bytes.
    if (saved.size() != kSavedStateSize) return "a state of " + std::to_string(saved.size()) + " bytes";
    if (twin.vst3.state() != saved) return "the twins saved other states";
    if (kind % 3 != 0) return refusedLoad(saved);
    for (Instance* one : {&instance, &twin})
        if (one->vst3.setState(saved) != V3_OK) return "the state just saved was refused";
    if (instance.vst3.state() != saved) return "setting the state just saved changed it";
    if (shown(instance) != shown(twin)) return "the twins show other values after the same state";
    return shownInRange();
}

// Takes the state by value, so the corruption touches only this copy.
std::string Session::refusedLoad(std::vector<unsigned char> saved) {
    const std::uint8_t how = bytes.byte() % 6;
    // by is 1..255 and never zero, so an XOR with it always changes the byte.
    const std::uint8_t by = 1 + bytes.byte() % 255;
    // The values start at byte 12, four bytes each, and the switch follows the last one.
    constexpr std::size_t kValues = 12;
    constexpr std::size_t kSwitch = kValues + 4 * kNumParams;
    if (how == 0) {
        // by % size is always shorter than the full state, possibly down to empty.
        saved.resize(by % saved.size());  // cut short
    } else if (how == 5) {
        // a value outside 0..1
        constexpr float inf = std::numeric_limits<float>::infinity();
        const float odd[] = {std::numeric_limits<float>::quiet_NaN(), inf, -inf, 2.0f, -1.0f};
        // Written low byte first into the four bytes of one parameter's value.
        const std::uint32_t bits = bitsOf(odd[by % std::size(odd)]);
        const std::size_t at = kValues + 4 * (by % kNumParams);
        for (std::size_t b = 0; b < 4; ++b) saved[at + b] = static_cast<unsigned char>(bits >> (8 * b));
    } else {
        // the magic, the version, the program number, the bypass switch
        const std::size_t at[] = {static_cast<std::size_t>(by % 4), 4, 11, kSwitch + 3};
        // how 1 XORs one of the first four bytes with by; the other cases flip bit 7 of their
        // byte.
        saved[at[how - 1]] ^= how == 1 ? by : 0x80;
    }
    // The shown values and the state bytes are taken before the load, to prove that a refusal
    // leaves both untouched.
    const Shown before = shown(instance);
    const std::vector<unsigned char> state = instance.vst3.state();
    MemoryStream load(saved);
    // The stream's chunk is set to 1..64 from by.
    load.chunk = 1 + by % 64;
    ++counters.pluginCalls;
    if (v3_cpp_obj(instance.vst3.component)->set_state(instance.vst3.component, load.stream()) == V3_OK)
        return "a state of " + std::to_string(saved.size()) + " bytes, cut short or corrupted, was set";
    if (instance.vst3.state() != state) return "a refused state changed the state";
    if (shown(instance) != before) return "a refused state moved a value shown";
    return {};
}

// ---- The tail ----

std::string Session::tailsAgree() const {
    // Both tails must agree and be either infinite or no longer than one wall's tail.
    const std::uint32_t frames = instance.tail();
    if (frames != twin.tail()) return "the twins' tails differ";
    if (frames != vst3::kInfiniteTail && frames > static_cast<std::uint32_t>(KelvornCore::kOneWallTail))
        return "a tail of " + std::to_string(frames) + " frames";
    return {};
}

// ---- The session ----

std::string Session::play() {
    ++counters.sessions;
    if (std::string broken = open(); !broken.empty()) return broken;
    pickSetup();
    // An odd byte starts processing now; otherwise the first block does it.
    if (bytes.byte() & 1) ensureRunning();
    for (int step = 0; step < kMaxVst3Steps && !bytes.done(); ++step) {
        std::string broken;
        // Byte mod 10: one value each for editor sets, texts, restart, toggle and state, and the
        // other five process a block.
        switch (bytes.byte() % 10) {
            case 0: broken = setShown(); break;
            case 1: broken = texts(); break;
            case 2: restart(); break;
            case 3: toggleProcessing(); break;
            case 4: broken = saveAndLoad(); break;
            default: broken = process(); break;
        }
        if (!broken.empty()) return "step " + std::to_string(step) + ": " + broken;
    }
    return {};
}

}  // namespace

const Vst3SessionCounters& vst3SessionCounters() { return counters; }

// Returns the smallest length at which the running count reaches half of all blocks: with 1 block
// at 0, 1 at 64 and 2 at 128, it returns 64, since 2 * 2 >= 4 there; it returns 0 when nothing was
// processed.
std::uint32_t vst3MedianBlock() {
    std::uint64_t seen = 0;
    for (std::uint32_t frames = 0; frames <= kMaxBlock; ++frames) {
        seen += blockCounts[frames];
        if (2 * seen >= counters.processCalls && seen > 0) return frames;
    }
    return 0;
}

std::string runVst3Session(v3_plugin_factory** factory, const std::uint8_t* data, std::size_t size) {
    // One session per input; both instances are torn down by their destructors when it returns.
    Session session{ByteReader(data, size), factory};
    return session.play();
}

}  // namespace kelvorn::fuzz
