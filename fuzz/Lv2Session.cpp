// SPDX-License-Identifier: ISC
#include "Lv2Session.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "ByteReader.h"
#include "DisplayUnits.h"
#include "GuardedChannel.h"
#include "Lv2Ports.h"
#include "OutputCeiling.h"
#include "ParameterMapping.h"
#include "ParameterTable.h"

namespace kelvorn::fuzz {
namespace {

// Bounds the steps a session takes however long the input is; the loop in play also ends once the
// bytes are used up.
constexpr int kMaxLv2Steps = 400;
// The longest run drawn before the frame budget trims it; run() draws from 0 up to this many
// frames inclusive.
constexpr std::uint32_t kMaxRunFrames = 8192;
// The session's first byte picks one of these four rates, and both instances are made at it.
constexpr double kRates[] = {44100.0, 48000.0, 96000.0, 22050.0};

// One plug-in handle with its own readout buffer, so the two instances' readouts can be compared;
// control and bypass memory live in Session and are shared by both.
struct Instance {
    const LV2_Descriptor* descriptor;
    LV2_Handle handle = nullptr;
    std::array<float, lv2port::kNumReadouts> readouts{};

    void connect(std::uint32_t port, void* data) const { descriptor->connect_port(handle, port, data); }
    // Each readout port gets its own float in this instance; they are connected once in play and
    // read after every run.
    void connectReadouts() {
        for (std::uint32_t r = 0; r < lv2port::kNumReadouts; ++r) connect(lv2port::kFirstReadout + r, &readouts[r]);
    }
    // The bypass port: connected or not, to the host's switch.
    void connectEnabled(float* data) const { connect(lv2port::kEnabled, data); }
    void connectAudio(float* inL, float* inR, float* outL, float* outR) const {
        connect(lv2port::kInLeft, inL);
        connect(lv2port::kInRight, inR);
        connect(lv2port::kOutLeft, outL);
        connect(lv2port::kOutRight, outR);
    }
    // Stops and starts the instance between runs; deactivate is called only when the descriptor
    // provides it.
    void restart() const {
        if (descriptor->deactivate) descriptor->deactivate(handle);
        descriptor->activate(handle);
    }
};

// Decodes the bytes into host calls on two instances that read the same controls and inputs, so
// any difference in their output bits shows a dependence on block size or in-place buffers.
class Session {
public:
    Session(const LV2_Descriptor* descriptor, const char* bundle, ByteReader bytes)
        : bytes(bytes), instance{descriptor}, twin{descriptor} {
        // The first byte sets both the rate and whether ports connect before activate: for 0x05, 5
        // % 4 picks 48000 Hz and bit 4 is set, so controls connect early.
        const std::uint8_t first = this->bytes.byte();
        rate = kRates[first % std::size(kRates)];
        const LV2_Feature* none[] = {nullptr};
        instance.handle = descriptor->instantiate(descriptor, rate, bundle, none);
        twin.handle = descriptor->instantiate(descriptor, rate, bundle, none);
        connectEarly = (first & 4) != 0;
        // Both memories start at each parameter's default in display units, and every control
        // starts in slot 0, so a later reconnection to slot 1 finds the same value until
        // setControl writes there.
        for (std::int32_t i = 0; i < kNumParams; ++i) {
            memory[0][i] = memory[1][i] = displayValue(i, kParameters[i].defaultValue);
            slot[i] = 0;
        }
    }
    // A handle is null when instantiate failed and is skipped; the others are deactivated, if the
    // descriptor supports it, before cleanup.
    ~Session() {
        for (Instance* one : {&instance, &twin}) {
            if (!one->handle) continue;
            if (one->descriptor->deactivate) one->descriptor->deactivate(one->handle);
            one->descriptor->cleanup(one->handle);
        }
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    std::string play();

private:
    void connectControl(std::int32_t i);
    void setControl();
    void reconnectControl();
    float drawValue(std::int32_t i);
    std::uint32_t framesWithinBudget(std::uint32_t frames);
    void fillInput(float* left, float* right, std::uint32_t frames);
    std::string run();

    ByteReader bytes;
    Instance instance, twin;
    double rate = 44100.0;
    bool connectEarly = false;
    std::array<float, kNumParams> memory[2]{};  // two places a host may keep the controls
    std::array<int, kNumParams> slot{};         // where control i is connected: 0, 1, or -1 (not connected)
    std::array<float, kNumParams> lastRead{};   // what the plug-in read at its last run
    float enabled = 1.0f;                       // the host's bypass switch (1: on)
    // Frames and pitch-stage frames already granted: the two totals that framesWithinBudget spends
    // against.
    std::int64_t framesRun = 0;
    std::int64_t pitchFramesRun = 0;
    // Seed of the input noise generator, carried across runs so that each run gets fresh noise.
    std::uint32_t noiseState = 1;
};

void Session::connectControl(std::int32_t i) {
    // A slot of -1 passes a null pointer, which disconnects the port; both instances point at the
    // same float, so they always read the same control.
    float* data = slot[i] < 0 ? nullptr : &memory[slot[i]][i];
    for (Instance* one : {&instance, &twin}) one->connect(lv2port::kFirstControl + static_cast<std::uint32_t>(i), data);
}

float Session::drawValue(std::int32_t i) {
    const float special[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), -1.0f, 0.0f, 1e30f, -3e38f,
                             displayRange(i).minimum, displayRange(i).maximum, 1.0f, 0.95f, 0.5f};
    // Kind mod 4 chooses the value: 0 takes a special value picked by the next byte, 3 spreads
    // over a range widened by a quarter span on each side, and 1 and 2 stay within the range.
    const std::uint8_t kind = bytes.byte();
    if (kind % 4 == 0) return special[bytes.byte() % std::size(special)];
    const DisplayRange range = displayRange(i);
    const float span = range.maximum - range.minimum;
    const float u = static_cast<float>(bytes.word()) / 65535.0f;
    // Example: for a range of 0..100, u = 0 gives -25 and u = 1 gives 125.
    if (kind % 4 == 3) return range.minimum - 0.25f * span + 1.5f * span * u;  // beyond the range too
    return range.minimum + span * u;
}

void Session::setControl() {
    // Index kNumParams stands for the bypass switch rather than for a parameter.
    const std::int32_t i = bytes.byte() % (kNumParams + 1);
    if (i == kNumParams) {
        // the bypass switch: on, off, or anything a host might leave there
        const float values[] = {1.0f, 0.0f, 0.0f, 1.0f, std::numeric_limits<float>::quiet_NaN(), 0.49f, 2.0f, -1.0f};
        enabled = values[bytes.byte() % std::size(values)];
        return;
    }
    const float value = drawValue(i);
    // A disconnected control still has its value written to slot 0, where the plug-in sees it only
    // after it is reconnected there.
    memory[std::max(slot[i], 0)][i] = value;
}

// connect_port at any time between runs: away, back, or to other memory.
void Session::reconnectControl() {
    const std::int32_t i = bytes.byte() % kNumParams;
    // Byte mod 3 minus 1 gives -1 (disconnect), 0 or 1.
    slot[i] = static_cast<int>(bytes.byte() % 3) - 1;
    connectControl(i);
}

// Frames this run may have within the session's budgets, counting each
// pitch stage that will be at work.
std::uint32_t Session::framesWithinBudget(std::uint32_t frames) {
    int stages = 0;
    for (std::int32_t i = 0; i < kNumParams; ++i) {
        // A disconnected control keeps the value it had at the last run; lastRead is refreshed
        // here, so a later run with the control still disconnected counts that value too.
        const float value = slot[i] < 0 ? lastRead[i] : memory[slot[i]][i];
        lastRead[i] = value;
        // A pitch parameter counts as a stage only when its factor differs from unity.
        if (displayUnit(i) == DisplayUnit::PitchFactor && pitchFactor(normalizedValue(i, value)) != 1.0f) ++stages;
    }
    std::int64_t allowed = std::min<std::int64_t>(frames, kMaxLv2FramesPerSession - framesRun);
    // Each frame costs one pitch frame per stage: with 2 stages and 8000 pitch frames already
    // spent, (8192 - 8000) / 2 = 96 frames are allowed, which brings the pitch total to 8192, so
    // later runs with stages get 0.
    if (stages > 0) allowed = std::min<std::int64_t>(allowed, (kMaxLv2PitchFramesPerSession - pitchFramesRun) / stages);
    // Clamps to zero so that a spent budget yields empty runs rather than negative counts.
    allowed = std::max<std::int64_t>(allowed, 0);
    framesRun += allowed;
    pitchFramesRun += allowed * stages;
    return static_cast<std::uint32_t>(allowed);
}

void Session::fillInput(float* left, float* right, std::uint32_t frames) {
    // Kind 0 is noise at 0.5, 1 is silence, 2 is an impulse every 97 frames, 3 is noise at 1e6,
    // and 4 is noise with one NaN on the left and one infinity on the right.
    const std::uint8_t kind = bytes.byte() % 5;
    const float level = kind == 3 ? 1e6f : 0.5f;
    for (std::uint32_t n = 0; n < frames; ++n) {
        // A linear congruential step; the top 24 bits divided by 2^23, minus 1, give noise in
        // -1..1 before the level is applied.
        noiseState = noiseState * 1664525u + 1013904223u;
        const float noise = level * (static_cast<float>(noiseState >> 8) / 8388608.0f - 1.0f);
        left[n] = kind == 1 ? 0.0f : kind == 2 ? (n % 97 == 0 ? 1.0f : 0.0f) : noise;
        // The right channel is the left one halved and inverted, so the two channels differ.
        right[n] = kind == 1 ? 0.0f : -0.5f * left[n];
    }
    if (kind == 4 && frames > 0) {
        // The positions come from the noise state rather than from the byte stream, so they
        // consume no input.
        left[noiseState % frames] = std::numeric_limits<float>::quiet_NaN();
        right[(noiseState >> 7) % frames] = std::numeric_limits<float>::infinity();
    }
}

std::string Session::run() {
    // Draws 0..8192 frames from a word, then trims them to the budget; the split is drawn only
    // when there are frames, and lies in 0..frames inclusive.
    const std::uint32_t frames = framesWithinBudget(bytes.word() % (kMaxRunFrames + 1));
    const std::uint32_t split = frames == 0 ? 0 : bytes.word() % (frames + 1);
    GuardedChannel inL(frames), inR(frames), outL(frames), outR(frames), ioL(frames), ioR(frames);
    fillInput(inL.frames(), inR.frames(), frames);
    // The twin works in place on copies of the same input, while keptL and keptR hold the whole
    // guarded buffers to prove the instance left its separate input unchanged.
    std::copy_n(inL.frames(), frames, ioL.frames());
    std::copy_n(inR.frames(), frames, ioR.frames());
    const std::vector<float> keptL = inL.samples, keptR = inR.samples;

    instance.connectAudio(inL.frames(), inR.frames(), outL.frames(), outR.frames());
    instance.descriptor->run(instance.handle, frames);
    // the twin: in place, in two runs
    twin.connectAudio(ioL.frames(), ioR.frames(), ioL.frames(), ioR.frames());
    // A split at 0 or at frames makes one of the twin's two runs empty.
    twin.descriptor->run(twin.handle, split);
    // The second run reconnects every audio port past the split, because an LV2 run starts at the
    // connected pointer.
    twin.connectAudio(ioL.frames() + split, ioR.frames() + split, ioL.frames() + split, ioR.frames() + split);
    twin.descriptor->run(twin.handle, frames - split);

    for (const GuardedChannel* c : {&outL, &outR, &ioL, &ioR})
        if (!c->guardsIntact(frames)) return "a run of " + std::to_string(frames) + " frames wrote outside them";
    // The inputs are compared by bits, so the NaNs that fillInput writes count as unchanged.
    if (std::memcmp(keptL.data(), inL.samples.data(), keptL.size() * sizeof(float)) != 0 ||
        std::memcmp(keptR.data(), inR.samples.data(), keptR.size() * sizeof(float)) != 0)
        return "a run changed its separate input";
    // Bitwise equality with the twin, NaN bits included, shows that cutting the block and sharing
    // buffers changed nothing.
    if (std::memcmp(outL.frames(), ioL.frames(), frames * sizeof(float)) != 0 ||
        std::memcmp(outR.frames(), ioR.frames(), frames * sizeof(float)) != 0)
        return "a run of " + std::to_string(frames) + " frames cut at " + std::to_string(split) +
               " (in place) gave other bits";
    for (const GuardedChannel* c : {&outL, &outR})
        for (std::uint32_t n = 0; n < frames; ++n)
            if (!(std::fabs(c->samples[kGuard + n]) <= static_cast<float>(kelvorn::kCeiling)))
                return "an output sample not finite or above the ceiling, frame " + std::to_string(n);
    // The longest delay, in milliseconds at this rate, bounds every readout.
    const float longest = samplesToMs(kMaxDelaySamples, static_cast<float>(rate));
    for (std::uint32_t r = 0; r < lv2port::kNumReadouts; ++r) {
        const float shown = instance.readouts[r];
        // Compared by bits, because a NaN readout would otherwise never equal itself.
        if (std::memcmp(&shown, &twin.readouts[r], sizeof(float)) != 0) return "the twins' readouts differ";
        if (!(shown >= 0.0f && shown <= longest)) return "a delay readout of " + std::to_string(shown) + " ms";
    }
    return {};
}

std::string Session::play() {
    if (!instance.handle || !twin.handle) return "instantiate returned no instance";
    // Connects every control, each readout and the shared bypass float on both instances.
    auto connectAll = [this] {
        for (std::int32_t i = 0; i < kNumParams; ++i) connectControl(i);
        instance.connectReadouts();
        twin.connectReadouts();
        instance.connectEnabled(&enabled);
        twin.connectEnabled(&enabled);
    };
    // Bit 4 of the first byte decides whether ports connect before or after activate; an LV2 host
    // may do either.
    if (connectEarly) connectAll();
    instance.descriptor->activate(instance.handle);
    twin.descriptor->activate(twin.handle);
    if (!connectEarly) connectAll();
    for (int step = 0; step < kMaxLv2Steps && !bytes.done(); ++step) {
        // Byte mod 8: two values in eight set a control, one reconnects a control, one restarts
        // both instances, and the remaining four run.
        switch (bytes.byte() % 8) {
            case 0:
            case 1: setControl(); break;
            case 2: reconnectControl(); break;
            case 3:
                instance.restart();
                twin.restart();
                break;
            default:
                // The first broken check ends the session, tagged with its step.
                if (std::string broken = run(); !broken.empty()) return "step " + std::to_string(step) + ": " + broken;
                break;
        }
    }
    return {};
}

}  // namespace

std::string runLv2Session(const LV2_Descriptor* descriptor, const char* bundlePath, const std::uint8_t* data,
                          std::size_t size) {
    // The reader covers the whole input; the session's destructor releases both instances once
    // play returns.
    Session session(descriptor, bundlePath, ByteReader(data, size));
    return session.play();
}

}  // namespace kelvorn::fuzz
