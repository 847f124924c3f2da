// SPDX-License-Identifier: ISC
#include "HostSession.h"

#include "EnvironmentVariable.h"
#include "ParameterMapping.h"
#include "ParameterTable.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace kelvorn::fuzz {
namespace {

// KELVORN_SESSION_TRACE=1 prints every action, to read what a failing
// input does.
const bool tracing = std::getenv("KELVORN_SESSION_TRACE") != nullptr;

// The host's answers to the plug-in's requests, by opcode: a version for the
// version query and 0 to everything else, until the session sets others.
// Every session starts (and instances are created) with these defaults, so
// sessions stay independent.
constexpr VstInt32 kHostOpcodes = audioMasterGetInputSpeakerArrangement + 1;
constexpr VstIntPtr kHostVersion = 2400;
std::array<VstIntPtr, kHostOpcodes> hostAnswers{};
// What an answer that is an address points at: a zeroed block larger than
// any record a host hands out.
alignas(64) std::array<std::uint8_t, 4096> hostRecord{};

void defaultHostAnswers() {
    hostAnswers.fill(0);
    hostAnswers[audioMasterVersion] = kHostVersion;
}

bool answersWithAddress(VstInt32 opcode) {
    switch (opcode) {
        case audioMasterGetTime: case audioMasterGetPreviousPlug: case audioMasterGetNextPlug:
        case audioMasterGetOutputSpeakerArrangement: case audioMasterGetInputSpeakerArrangement:
        case audioMasterOpenWindow: case audioMasterGetDirectory:
            return true;
        default:
            return false;
    }
}

VstIntPtr quietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    if (opcode < 0 || opcode >= kHostOpcodes) return 0;
    return hostAnswers[static_cast<std::size_t>(opcode)];
}

// Reads the session's bytes; past the end every read gives zeros.
class ByteReader {
public:
    ByteReader(const std::uint8_t* data, std::size_t size) : data(data), size(size) {}
    bool empty() const { return size == 0; }
    std::uint8_t byte() {
        if (size == 0) return 0;
        --size;
        return *data++;
    }
    std::uint32_t u32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(byte()) << (8 * i);
        return v;
    }

private:
    const std::uint8_t* data;
    std::size_t size;
};

// A cheap generator for signal contents, so that long blocks cost few bytes.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : state(seed ? seed : 0x9E3779B9u) {}
    std::uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    float uniform() { return static_cast<float>(next() >> 8) / 16777216.0f * 2.0f - 1.0f; }

private:
    std::uint32_t state;
};

float floatFromBits(std::uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

std::uint32_t bitsOf(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

VstInt32 edgeInt(ByteReader& in) {
    static constexpr std::array<VstInt32, 20> edges{0,    1,      -1,         2,     8,    9,     15,
                                                    16,   24,     25,         64,    100,  1000,  44100,
                                                    132300, 132301, std::numeric_limits<VstInt32>::min(),
                                                    std::numeric_limits<VstInt32>::max(), -2, 3};
    const std::uint8_t pick = in.byte();
    if (pick < 2 * edges.size()) return edges[pick % edges.size()];
    return static_cast<VstInt32>(in.u32());
}

VstIntPtr edgeValue(ByteReader& in) {
    const std::uint8_t pick = in.byte();
    if (pick == 250) return std::numeric_limits<VstIntPtr>::min();
    if (pick == 251) return std::numeric_limits<VstIntPtr>::max();
    if (pick >= 252) return static_cast<VstIntPtr>(static_cast<std::intptr_t>(in.u32()) << 16);
    if (pick >= 200) return static_cast<VstIntPtr>(static_cast<VstInt32>(in.u32()));
    static constexpr std::array<VstIntPtr, 16> edges{0, 1, -1, 2, 8, 9, 15, 16, 24, 64, 256, 1024, 44100, 132300,
                                                     132301, 200000};
    return edges[pick % edges.size()];
}

// Any float: edge values, raw bit patterns (NaNs, infinities, denormals) and
// plain values in 0..1.
float anyFloat(ByteReader& in) {
    static const std::array<float, 22> edges{
        0.0f, 1.0f, 0.5f, 0.25f, -0.0f, -1.0f, 2.0f, 1e30f, -1e30f,
        std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
        std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::min(), std::numeric_limits<float>::denorm_min(),
        std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest(), 44100.0f, 48000.0f,
        0.45f, 0.55f, 1.0000001f};
    const std::uint8_t pick = in.byte();
    if (pick < 2 * edges.size()) return edges[pick % edges.size()];
    if (pick < 160) return floatFromBits(in.u32());
    return static_cast<float>(in.u32() >> 8) / 16777215.0f;  // 0..1
}

// A value in 0..1 that keeps the walls' loop from growing more often than not:
// gains stay at or below 0.25 (factor 0.5) when `tame` is set.
float normalized(ByteReader& in, bool tame) {
    const float v = static_cast<float>(in.byte()) / 255.0f;
    return tame ? v * 0.25f : v;
}

// The effect's promises, stated here on their own: no output sample above
// +24 dBFS, and a delay that glides moves by at most 50 ms at the highest
// rate the motion times are reckoned at (768 kHz).
constexpr float kCeiling = 16.0f;
constexpr std::int64_t kLongestGlide = 38400;

// Which pitch stages are at work, by the effect's own mapping (the sessions'
// budgets count them).
bool pitchIsUnity(float value) { return kelvorn::pitchFactor(value) == 1.0f; }
// A pitch value inside the unity band, and the two pitch parameters.
constexpr float kUnityPitch = kelvorn::kUnityPitchValue;
constexpr std::array<VstInt32, 2> kPitchParameters{kelvorn::kW1Pitch, kelvorn::kW2Pitch};

// The byte after a dispatch of effClose that makes it a close: other bytes
// make it nothing, so that most sessions play to their end.
constexpr std::uint8_t kCloseMark = 'C';
// The frame-count pick that chooses a long block.
constexpr std::uint8_t kLongBlockPick = 128;

constexpr std::size_t kGuardFrames = 64;
constexpr std::size_t kTextGuard = 32;
const std::uint32_t kGuardBits = 0x7FA5A5A5u;  // a NaN pattern no computation produces
const std::uint64_t kWideGuardBits = 0x7FF4A5A5A5A5A5A5u;  // the same for doubles

// One audio buffer with guard zones on both sides.
class GuardedBuffer {
public:
    GuardedBuffer() = default;
    explicit GuardedBuffer(std::size_t frames) { reset(frames); }
    // Room for `frames` between fresh guards; keeps the memory it has, so
    // that a session's blocks do not each cost (instrumented) allocations.
    void reset(std::size_t count) {
        frames = count;
        storage.assign(count + 2 * kGuardFrames, floatFromBits(kGuardBits));
    }
    float* data() { return storage.data() + kGuardFrames; }
    bool guardsIntact() const {
        for (std::size_t i = 0; i < kGuardFrames; ++i)
            if (bitsOf(storage[i]) != kGuardBits || bitsOf(storage[kGuardFrames + frames + i]) != kGuardBits)
                return false;
        return true;
    }
    std::size_t frames = 0;
    std::vector<float> storage;
};

enum class Signal : std::uint8_t { Silence, Noise, Sine, Impulse, FullScale, Square, Burst, Denormal, Huge, Count };


void fill(float* out, std::size_t frames, Signal kind, Noise& noise) {
    const float freq = 0.001f + static_cast<float>(noise.next() % 1000) / 2000.0f;
    for (std::size_t i = 0; i < frames; ++i) {
        float v = 0.0f;
        switch (kind) {
            case Signal::Silence: v = 0.0f; break;
            case Signal::Noise: v = noise.uniform(); break;
            case Signal::Sine: v = std::sin(freq * static_cast<float>(i)); break;
            case Signal::Impulse: v = i == 0 ? 1.0f : 0.0f; break;
            case Signal::FullScale: v = 1.0f; break;
            case Signal::Square: v = ((i / 50) & 1) ? 1.0f : -1.0f; break;
            case Signal::Burst: {
                const std::uint32_t r = noise.next();
                if ((r & 63) == 0)
                    v = std::numeric_limits<float>::quiet_NaN();
                else if ((r & 63) == 1)
                    v = (r & 64) ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
                else
                    v = noise.uniform();
                break;
            }
            case Signal::Denormal: v = std::numeric_limits<float>::denorm_min() * static_cast<float>(noise.next() & 15); break;
            case Signal::Huge: v = noise.uniform() * 3e38f; break;
            case Signal::Count: break;
        }
        out[i] = v;
    }
}

// Where a block is cut for the twin instance: up to four cuts, drawn from
// the block's own seed, so that the session's bytes decode as before.
std::vector<std::size_t> cutPoints(std::size_t frames, std::uint32_t seed) {
    Noise draw(seed ^ 0xA5A5F00Du);
    std::vector<std::size_t> cuts;
    if (frames < 2) return cuts;
    const std::uint32_t count = draw.next() % 5;
    for (std::uint32_t c = 0; c < count; ++c) {
        const std::uint32_t r = draw.next();
        // one frame in, or anywhere; short pieces are where faults hide
        cuts.push_back((r & 3) == 0 ? 1 + (r >> 2) % 3 : 1 + (r >> 2) % (frames - 1));
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    while (!cuts.empty() && cuts.back() >= frames) cuts.pop_back();
    return cuts;
}

SessionCounters counters;
// How many processing calls had each frame count (counts of 0 or less as 0).
std::vector<std::uint64_t> blockLengths;

void countBlock(std::size_t frames) {
    if (blockLengths.size() <= frames) blockLengths.resize(frames + 1, 0);
    ++blockLengths[frames];
    ++counters.processingCalls;
    counters.frames += frames;
}

class Session {
public:
    Session(AEffect* effect, AEffect* twin, AEffect* neighbour, ByteReader& in)
        : effect(effect), twin(twin), neighbour(neighbour), in(in) {}

    // Plays every step; closes the instances at the end if asked to.
    SessionOutcome play(bool closeAtEnd) {
        for (int step = 0; step < kMaxSteps && !in.empty() && error.empty() && open; ++step) {
            const std::uint8_t action = in.byte();
            switch (action % 12) {
                case 0: case 1: dispatch(); break;
                case 2: setParameter(); break;
                case 3: setTameParameters(); break;
                case 4: setProgram(); break;
                case 5: mainsChanged(); break;
                case 6: sampleRateOrBlockSize(); break;
                case 7: readParametersOrAnswer(); break;
                default: process(); break;
            }
        }
        if (open && closeAtEnd) close();
        return {error, !open};
    }

private:
    AEffect* effect;
    AEffect* twin;  // the same session, each block cut into smaller ones
    AEffect* neighbour;  // another instance at work between them, or null
    ByteReader& in;
    std::string error;
    bool open = true;
    std::int64_t framesLeft = kMaxFramesPerSession;
    std::int64_t pitchFramesLeft = kMaxPitchFramesPerSession;
    // The buffers of processReplacing's blocks (the instance's four, then
    // the twin's) and copies of the inputs, kept from block to block.
    GuardedBuffer buffers[8];
    std::vector<float> leftCopy, rightCopy;
    // Sound that has died away stays away: frames of silent input and output
    // since the last change, and whether they have lasted long enough for
    // nothing to be left on its way at that stretch's settings (then every
    // later output must be silent while the input is, whatever changes).
    std::int64_t silentFrames = 0;
    bool settled = false;
    bool changed = false;

    void fail(const std::string& what) {
        if (error.empty()) error = what;
    }

    VstIntPtr call(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
        if (tracing)
            std::fprintf(stderr, "dispatcher(%d, %d, %lld, %p, %g)\n", opcode, index, static_cast<long long>(value),
                         ptr, static_cast<double>(opt));
        ++counters.dispatcherCalls;
        if (mayChangeTheSound(opcode)) changed = true;
        const VstIntPtr answer = effect->dispatcher(effect, opcode, index, value, ptr, opt);
        twin->dispatcher(twin, opcode, index, value, ptr, opt);
        return answer;
    }

    void setBoth(VstInt32 index, float value) {
        ++counters.parameterSets;
        changed = true;
        effect->setParameter(effect, index, value);
        twin->setParameter(twin, index, value);
    }

    void close() {
        call(effClose, 0, 0, nullptr, 0.0f);
        if (neighbour) neighbour->dispatcher(neighbour, effClose, 0, 0, nullptr, 0.0f);
        open = false;
    }

    // A buffer the plug-in writes text into: `size` bytes as the interface
    // defines them, then a guard zone that must stay untouched, and a
    // terminator inside the bound whenever anything was written.
    void textOut(VstInt32 opcode, VstInt32 index, VstIntPtr value, float opt, std::size_t size) {
        std::vector<char> buffer(size + kTextGuard, 'Z');
        call(opcode, index, value, buffer.data(), opt);
        for (std::size_t i = size; i < buffer.size(); ++i)
            if (buffer[i] != 'Z') return fail("opcode " + std::to_string(opcode) + " wrote past its " +
                                              std::to_string(size) + "-byte text buffer");
        const bool touched = std::any_of(buffer.begin(), buffer.begin() + size, [](char c) { return c != 'Z'; });
        if (touched && std::find(buffer.begin(), buffer.begin() + size, '\0') == buffer.begin() + size)
            fail("opcode " + std::to_string(opcode) + " left its text unterminated");
    }

    void textIn(VstInt32 opcode, VstInt32 index, VstIntPtr value, float opt) {
        const std::size_t length = in.byte() % 80;
        std::vector<char> text(length + 1, '\0');
        for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>(1 + in.byte() % 255);
        call(opcode, index, value, text.data(), opt);
    }

    void dispatch() {
        const VstInt32 opcode = static_cast<VstInt32>(in.byte() % 106) - 5;  // -5 .. 100
        const VstInt32 index = parameterIndex();
        VstIntPtr value = edgeValue(in);
        const float opt = anyFloat(in);
        switch (opcode) {
            case effClose:  // only ever the last action; rare, as it ends the session
                if (in.byte() == kCloseMark) close();
                return;
            case effSetProgramName: case effString2Parameter: case effCanDo:
                return textIn(opcode, index, value, opt);
            case effGetProgramName: case effGetProgramNameIndexed:
                return textOut(opcode, index, value, opt, kVstMaxProgNameLen + 1);
            case effGetParamLabel: case effGetParamDisplay: case effGetParamName:
                return textOut(opcode, index, value, opt, kVstMaxParamStrLen + 1);
            case effGetEffectName: return textOut(opcode, index, value, opt, kVstMaxEffectNameLen + 1);
            case effGetErrorText: return textOut(opcode, index, value, opt, 256 + 1);
            case effGetVendorString: case effGetProductString: case effShellGetNextPlugin:
                return textOut(opcode, index, value, opt, kVstMaxVendorStrLen + 1);
            case effEditGetRect: case effGetChunk: {
                void* slot = nullptr;  // the plug-in stores an address here
                call(opcode, index, value, &slot, opt);
                return;
            }
            case effSetChunk: {
                std::vector<std::uint8_t> chunk(in.byte() * 16u);
                for (auto& b : chunk) b = in.byte();
                call(opcode, index, static_cast<VstIntPtr>(chunk.size()), chunk.data(), opt);
                return;
            }
            case effSetSpeakerArrangement: {
                VstSpeakerArrangement input{}, output{};
                input.type = edgeInt(in);
                input.numChannels = in.byte() % 9;
                output.type = edgeInt(in);
                output.numChannels = in.byte() % 9;
                call(opcode, index, reinterpret_cast<VstIntPtr>(&input), &output, opt);
                return;
            }
            case effGetSpeakerArrangement: {
                VstSpeakerArrangement* input = nullptr;
                VstSpeakerArrangement* output = nullptr;
                call(opcode, index, reinterpret_cast<VstIntPtr>(&input), &output, opt);
                return;
            }
            default: {
                // Records that pass through unread (events, pin and parameter
                // properties, offline tasks, MIDI names, patch info) and any
                // opcode without a pointer: a zeroed block larger than any of
                // those records.
                std::vector<std::uint8_t> block(1024, 0);
                if (opcode == effSetBlockSize && value > (1 << 20)) value = 1 << 20;
                call(opcode, index, value, block.data(), opt);
                return;
            }
        }
    }

    // Mostly one of the nine parameters, sometimes any index.
    VstInt32 parameterIndex() {
        const std::uint8_t pick = in.byte();
        if (pick < 224) return static_cast<VstInt32>(pick % 11) - 1;  // -1 .. 9
        return edgeInt(in);
    }

    void setParameter() {
        const VstInt32 index = (in.byte() % 8 != 0) ? static_cast<VstInt32>(in.byte() % 9) : edgeInt(in);
        const float value = anyFloat(in);
        if (tracing) std::fprintf(stderr, "setParameter(%d, %g)\n", index, static_cast<double>(value));
        setBoth(index, value);
    }

    // All nine parameters in 0..1, mostly with a loop that cannot grow, so
    // that the finite-output check has something to check.
    void setTameParameters() {
        const std::uint8_t mask = in.byte();
        for (VstInt32 i = 0; i < 9; ++i) {
            const bool isGain = i == 3 || i == 7;
            const bool isPitch = i == 4 || i == 8;
            float v = normalized(in, isGain && !(mask & 1));
            if (isPitch && (mask & 2)) v = kUnityPitch;
            if (tracing) std::fprintf(stderr, "setParameter(%d, %g)\n", i, static_cast<double>(v));
            setBoth(i, v);
        }
    }

    // Programs 0..15 equally often, now and then any number.
    void setProgram() {
        const std::uint8_t pick = in.byte();
        const VstIntPtr program = pick < 224 ? pick % 16 : edgeValue(in);
        call(effSetProgram, 0, program, nullptr, 0.0f);
    }

    // Mostly reads all parameters; one time in four sets the host's answer
    // to one request instead.
    void readParametersOrAnswer() {
        if (in.byte() % 4 != 0) return readParameters();
        const VstInt32 opcode = in.byte() % kHostOpcodes;
        const VstIntPtr answer = answersWithAddress(opcode) ? ((in.byte() & 1) ? reinterpret_cast<VstIntPtr>(hostRecord.data()) : 0)
                                                            : edgeValue(in);
        if (tracing) std::fprintf(stderr, "host answers %lld to %d\n", static_cast<long long>(answer), opcode);
        hostAnswers[static_cast<std::size_t>(opcode)] = answer;
    }

    // Mostly a suspend: a resume clears both delay lines, which costs more
    // than most blocks, and hosts resume far less often than they process.
    void mainsChanged() {
        const VstIntPtr value = in.byte() % 8 == 1 ? 1 : 0;
        call(effMainsChanged, 0, value, nullptr, 0.0f);
    }

    void sampleRateOrBlockSize() {
        if (in.byte() & 1)
            call(effSetSampleRate, 0, 0, nullptr, anyFloat(in));
        else
            call(effSetBlockSize, 0, edgeInt(in), nullptr, 0.0f);
    }

    void readParameters() {
        for (VstInt32 i = -1; i <= 9; ++i) {
            (void)effect->getParameter(effect, i);
            (void)twin->getParameter(twin, i);
        }
    }

    struct Settings {
        int pitchStages;      // pitch stages at work in the next block
        // Frames of silence after which nothing is left on its way: a trip
        // through every wall in use, each pitch stage adding a frame of delay
        // and a frame of smear. 0 where the check does not apply: values
        // outside 0..1 (a negative gain can cancel the other wall), or wall 2
        // at delay 0, which feeds back by design what it returned one delay
        // line earlier.
        std::int64_t silentLongEnough;
    };

    Settings currentSettings() {
        float p[9];
        bool normalizedValues = true;
        for (VstInt32 i = 0; i < 9; ++i) {
            p[i] = effect->getParameter(effect, i);
            if (!(p[i] >= 0.0f && p[i] <= 1.0f)) normalizedValues = false;
        }
        const bool wall2On = p[5] >= 0.5f;
        const int stages = (pitchIsUnity(p[4]) ? 0 : 1) + (wall2On && !pitchIsUnity(p[8]) ? 1 : 0);
        const auto delay = [&](int i) { return normalizedValues ? static_cast<std::int64_t>(66150.0 * p[i]) : 0; };
        constexpr std::int64_t stage = 2 * 8192;
        // a delay still gliding to its value may hold sound that far further ahead
        constexpr std::int64_t glide = kLongestGlide;
        std::int64_t quiet = 0;
        if (normalizedValues && !wall2On) quiet = delay(2) + glide + stage + 4096;
        if (normalizedValues && wall2On && delay(6) > 0) quiet = delay(2) + delay(6) + 2 * (glide + stage) + 4096;
        return {stages, quiet};
    }

    // Whether a dispatcher request may change what the instance plays.
    static bool mayChangeTheSound(VstInt32 opcode) {
        return opcode == effSetProgram || opcode == effSetSampleRate || opcode == effSetBlockSize ||
               opcode == effMainsChanged || opcode == effSetChunk || opcode > effSetChunk;
    }

    // After a stretch of silence long enough for everything on its way to
    // have played, the output stays silent as long as the input does. The
    // frame where sound came back, or -1.
    long soundCameBackAt(bool inputSilent, const Settings& settings, float* const outputs[2], std::size_t n) {
        if (changed && !settled) silentFrames = 0;
        changed = false;
        if (!inputSilent || settings.silentLongEnough == 0) {
            settled = false;
            silentFrames = 0;
            return -1;
        }
        for (std::size_t i = 0; i < n; ++i) {
            const bool silent = outputs[0][i] == 0.0f && outputs[1][i] == 0.0f;
            if (settled && !silent) return static_cast<long>(i);
            silentFrames = silent ? silentFrames + 1 : 0;
        }
        if (silentFrames >= settings.silentLongEnough) settled = true;
        return -1;
    }

    // Mostly blocks of 16 to 1024 frames, as hosts use (shorter ones are edges); rarely (one pick in
    // 256, not 0 or 255, which mutations make often) one as long as a pitch frame, the work blocks or the delay line,
    // or longer: they cost the most.
    VstInt32 frameCount() {
        static constexpr std::array<VstInt32, 16> edges{0,   1,   2,   3,   7,   64,   100, 255,
                                                        256, 257, 511, 512, 513, 1024, -1,
                                                        std::numeric_limits<VstInt32>::min()};
        static constexpr std::array<VstInt32, 10> longEdges{4096,   8191,   8192,   33075,  66150,
                                                            66151,  132299, 132300, 132301, 200000};
        const std::uint8_t pick = in.byte();
        if (pick < 3 * edges.size()) return edges[pick % edges.size()];
        if (pick >= 200) return 16 + static_cast<VstInt32>(in.u32() % 497);
        if (pick != kLongBlockPick) return 16 + static_cast<VstInt32>(in.u32() % 1009);
        const std::uint8_t which = in.byte() % (longEdges.size() + 1);
        return which < longEdges.size() ? longEdges[which] : static_cast<VstInt32>(in.u32() % 200001);
    }

    // The neighbour instance processes up to 1024 frames of noise through a
    // program the block's seed picks (pitch stages included).
    void disturb(std::size_t frames, std::uint32_t seed) {
        const std::size_t n = std::min<std::size_t>(frames, 1024);
        Noise noise(seed ^ 0x5EED0001u);
        GuardedBuffer left(n), right(n);
        fill(left.data(), n, Signal::Noise, noise);
        fill(right.data(), n, Signal::Sine, noise);
        neighbour->dispatcher(neighbour, effSetProgram, 0, (seed >> 8) % 16, nullptr, 0.0f);
        float* io[2] = {left.data(), right.data()};
        neighbour->processReplacing(neighbour, io, io, static_cast<VstInt32>(n));
        if (!left.guardsIntact() || !right.guardsIntact())
            fail("processing wrote outside the frame count (the neighbour's block of " + std::to_string(n) +
                 " frames, in place)");
    }

    // The record's other processing entries, which a host may call although
    // the flags do not offer them: the accumulating `process` and the double
    // precision entry. Separate buffers; they must stay inside the block,
    // leave the inputs alone and treat the twin alike.
    void processThroughOtherEntry(bool doublePrecision, VstInt32 frames, Signal leftKind, Signal rightKind,
                                  Noise& noise) {
        if (frames > framesLeft) frames = static_cast<VstInt32>(framesLeft);
        const std::size_t n = frames > 0 ? static_cast<std::size_t>(frames) : 0;
        framesLeft -= static_cast<std::int64_t>(n);
        countBlock(n);
        if (tracing)
            std::fprintf(stderr, "%s(%d frames)\n", doublePrecision ? "processDoubleReplacing" : "process", frames);
        GuardedBuffer in32[2]{GuardedBuffer(n), GuardedBuffer(n)};
        fill(in32[0].data(), n, leftKind, noise);
        fill(in32[1].data(), n, rightKind, noise);
        const std::string block = " (block of " + std::to_string(frames) + " frames, " +
                                  (doublePrecision ? "double precision" : "accumulating") + " entry)";
        // [instance][buffer]: left in, right in, left out, right out
        std::vector<double> wide[2][4];
        GuardedBuffer narrow[2][4]{{GuardedBuffer(n), GuardedBuffer(n), GuardedBuffer(n), GuardedBuffer(n)},
                                   {GuardedBuffer(n), GuardedBuffer(n), GuardedBuffer(n), GuardedBuffer(n)}};
        for (int k = 0; k < 2; ++k) {
            AEffect* const target = k == 0 ? effect : twin;
            for (int c = 0; c < 2; ++c) std::copy_n(in32[c].data(), n, narrow[k][c].data());
            if (doublePrecision) {
                for (int b = 0; b < 4; ++b) {
                    wide[k][b].assign(n + 2 * kGuardFrames, std::bit_cast<double>(kWideGuardBits));
                    for (std::size_t i = 0; b < 2 && i < n; ++i) wide[k][b][kGuardFrames + i] = narrow[k][b].data()[i];
                }
                double* ins[2] = {wide[k][0].data() + kGuardFrames, wide[k][1].data() + kGuardFrames};
                double* outs[2] = {wide[k][2].data() + kGuardFrames, wide[k][3].data() + kGuardFrames};
                target->processDoubleReplacing(target, ins, outs, frames);
            } else {
                float* ins[2] = {narrow[k][0].data(), narrow[k][1].data()};
                float* outs[2] = {narrow[k][2].data(), narrow[k][3].data()};
                target->process(target, ins, outs, frames);
            }
        }
        for (int k = 0; k < 2; ++k)
            for (int b = 0; b < 4; ++b) {
                bool intact = narrow[k][b].guardsIntact();
                for (std::size_t i = 0; doublePrecision && i < kGuardFrames; ++i)
                    intact = intact && std::bit_cast<std::uint64_t>(wide[k][b][i]) == kWideGuardBits &&
                             std::bit_cast<std::uint64_t>(wide[k][b][kGuardFrames + n + i]) == kWideGuardBits;
                if (!intact) return fail("processing wrote outside the frame count" + block);
            }
        for (int c = 0; c < 2; ++c) {
            for (std::size_t i = 0; i < n; ++i) {
                const float original = in32[c].data()[i];
                const bool same = doublePrecision
                                      ? std::bit_cast<std::uint64_t>(wide[0][c][kGuardFrames + i]) ==
                                            std::bit_cast<std::uint64_t>(static_cast<double>(original))
                                      : bitsOf(narrow[0][c].data()[i]) == bitsOf(original);
                if (!same) return fail("processing changed the separate " + std::string(c ? "right" : "left") + " input" + block);
                const bool twinSame = doublePrecision
                                          ? std::bit_cast<std::uint64_t>(wide[0][2 + c][kGuardFrames + i]) ==
                                                std::bit_cast<std::uint64_t>(wide[1][2 + c][kGuardFrames + i])
                                          : bitsOf(narrow[0][2 + c].data()[i]) == bitsOf(narrow[1][2 + c].data()[i]);
                if (!twinSame) return fail("the twin gave other output bits on output " + std::to_string(c) + block);
            }
        }
    }

    void process() {
        VstInt32 frames = frameCount();
        const std::uint8_t how = in.byte();
        const std::uint8_t layout = how % 3;  // separate, in place, right output on left input
        // which entry: processReplacing, or one time in 32 each the
        // accumulating or the double one (they do nothing in this plug-in)
        const int entry = (how / 3) % 32;
        const auto leftKind = static_cast<Signal>(in.byte() % static_cast<std::uint8_t>(Signal::Count));
        const auto rightKind = static_cast<Signal>(in.byte() % static_cast<std::uint8_t>(Signal::Count));
        const std::uint32_t seed = in.u32();
        Noise noise(seed);
        if (entry >= 30) return processThroughOtherEntry(entry == 31, frames, leftKind, rightKind, noise);
        Settings settings = currentSettings();
        if (frames > framesLeft) frames = static_cast<VstInt32>(framesLeft);
        if (settings.pitchStages > 0 && frames > pitchFramesLeft / settings.pitchStages) {
            // The pitch stages' share of the session is spent: the host sets
            // both pitches to 1 and the block goes on without them.
            setBoth(kPitchParameters[0], kUnityPitch);
            setBoth(kPitchParameters[1], kUnityPitch);
            settings = currentSettings();
        }
        const std::size_t n = frames > 0 ? static_cast<std::size_t>(frames) : 0;
        framesLeft -= static_cast<std::int64_t>(n);
        pitchFramesLeft -= static_cast<std::int64_t>(n) * settings.pitchStages;
        counters.pitchFrames += static_cast<std::uint64_t>(n) * static_cast<std::uint64_t>(settings.pitchStages);

        GuardedBuffer &inL = buffers[0], &inR = buffers[1], &outL = buffers[2], &outR = buffers[3];
        GuardedBuffer &twinInL = buffers[4], &twinInR = buffers[5], &twinOutL = buffers[6], &twinOutR = buffers[7];
        for (GuardedBuffer& buffer : buffers) buffer.reset(n);
        fill(inL.data(), n, leftKind, noise);
        fill(inR.data(), n, rightKind, noise);
        float* inputs[2] = {inL.data(), inR.data()};
        float* outputs[2] = {outL.data(), outR.data()};
        bool leftSeparate = true, rightSeparate = true;
        if (layout == 1) {
            outputs[0] = inputs[0];
            outputs[1] = inputs[1];
            leftSeparate = rightSeparate = false;
        } else if (layout == 2) {
            outputs[1] = inputs[0];
            leftSeparate = false;
        }
        leftCopy = inL.storage;
        rightCopy = inR.storage;
        // the twin's buffers, in one of the other two layouts: every
        // supported layout gives the same output
        const std::uint8_t twinLayout = static_cast<std::uint8_t>((layout + 1 + ((seed >> 3) & 1)) % 3);
        std::copy_n(inL.data(), n, twinInL.data());
        std::copy_n(inR.data(), n, twinInR.data());
        float* twinInputs[2] = {twinInL.data(), twinInR.data()};
        float* twinOutputs[2] = {twinOutL.data(), twinOutR.data()};
        if (twinLayout == 1) {
            twinOutputs[0] = twinInputs[0];
            twinOutputs[1] = twinInputs[1];
        } else if (twinLayout == 2) {
            twinOutputs[1] = twinInputs[0];
        }


        if (tracing)
            std::fprintf(stderr, "processReplacing(%d frames, layout %d, signals %d %d)%s\n", frames, layout,
                         static_cast<int>(leftKind), static_cast<int>(rightKind), "");
        countBlock(n);
        effect->processReplacing(effect, inputs, outputs, frames);
        // the instance processed this block alone, the twin processes it
        // right after another instance's block: instances share nothing
        if (neighbour && (seed >> 4) % 4 == 0) disturb(n, seed);
        const std::vector<std::size_t> cuts = cutPoints(n, seed);
        if (frames <= 0) {
            twin->processReplacing(twin, twinInputs, twinOutputs, frames);
        } else {
            std::size_t from = 0;
            for (std::size_t k = 0; k <= cuts.size(); ++k) {
                const std::size_t to = k < cuts.size() ? cuts[k] : n;
                float* pieceIn[2] = {twinInputs[0] + from, twinInputs[1] + from};
                float* pieceOut[2] = {twinOutputs[0] + from, twinOutputs[1] + from};
                twin->processReplacing(twin, pieceIn, pieceOut, static_cast<VstInt32>(to - from));
                from = to;
            }
        }

        // (written out only for a report)
        const auto block = [&] {
            return " (block of " + std::to_string(frames) + " frames, layout " + std::to_string(layout) +
                   ", the twin's " + std::to_string(twinLayout) + ")";
        };
        const auto intact = [](const GuardedBuffer& b) { return b.guardsIntact(); };
        if (!std::all_of(std::begin(buffers), std::end(buffers), intact))
            return fail("processing wrote outside the frame count" + block());
        if (leftSeparate && std::memcmp(leftCopy.data(), inL.storage.data(), leftCopy.size() * sizeof(float)) != 0)
            return fail("processing changed the separate left input" + block());
        if (rightSeparate &&
            std::memcmp(rightCopy.data(), inR.storage.data(), rightCopy.size() * sizeof(float)) != 0)
            return fail("processing changed the separate right input" + block());
        for (int c = 0; c < 2; ++c)
            for (std::size_t i = 0; i < n; ++i)
                if (bitsOf(outputs[c][i]) != bitsOf(twinOutputs[c][i]))
                    return fail("the same block cut at " + std::to_string(cuts.size()) +
                                " points gave other output bits on output " + std::to_string(c) + " at frame " +
                                std::to_string(i) + block());
        const bool inputSilent = leftKind == Signal::Silence && rightKind == Signal::Silence;
        if (const long at = soundCameBackAt(inputSilent, settings, outputs, n); at >= 0)
            return fail("sound that had died away came back at frame " + std::to_string(at) + block());
        // whatever the settings and the input: finite, and never above the ceiling
        for (int c = 0; c < 2; ++c)
            for (std::size_t i = 0; i < n; ++i)
                if (!(std::fabs(outputs[c][i]) <= kCeiling))
                    return fail("output " + std::to_string(c) + " not finite or above the ceiling at frame " +
                                std::to_string(i) + block());
    }
};

}  // namespace

SessionCounters& sessionCounters() { return counters; }

std::uint64_t medianBlockLength() {
    std::uint64_t seen = 0;
    for (std::size_t frames = 0; frames < blockLengths.size(); ++frames) {
        seen += blockLengths[frames];
        if (2 * seen >= counters.processingCalls && seen > 0) return frames;
    }
    return 0;
}

int sessionKernelLevel(const std::uint8_t* data, std::size_t size) {
    return size == 0 ? 0 : data[0] % kKernelLevels;
}

AEffect* createInstance(VstPluginMainProc entry, int level) {
    defaultHostAnswers();
    // KELVORN_SIMD is read as the pitch stages are constructed; level 0 leaves
    // it as the run was started.
    static constexpr const char* kLowered[kKernelLevels] = {nullptr, "avx2", "sse2"};
    if (level <= 0 || level >= kKernelLevels) return entry(quietHost);
    const char* const started = std::getenv("KELVORN_SIMD");
    const std::string kept = started ? started : "";
    // a level the run was started with that is lower still stays in force
    if (!started || std::strcmp(started, "sse2") != 0) setEnvironmentVariable("KELVORN_SIMD", kLowered[level]);
    AEffect* const effect = entry(quietHost);
    setEnvironmentVariable("KELVORN_SIMD", started ? kept.c_str() : nullptr);
    return effect;
}

SessionOutcome playHostSession(AEffect* effect, AEffect* twin, AEffect* neighbour, const std::uint8_t* data,
                               std::size_t size) {
    ByteReader in(data, size);
    (void)in.byte();  // the kernel level
    ++counters.sessions;
    defaultHostAnswers();
    SessionOutcome outcome = Session(effect, twin, neighbour, in).play(false);
    defaultHostAnswers();
    return outcome;
}

std::string runHostSession(VstPluginMainProc entry, const std::uint8_t* data, std::size_t size) {
    const int level = sessionKernelLevel(data, size);
    AEffect* effect = createInstance(entry, level);
    if (!effect) return "the entry point returned no record";
    AEffect* twin = createInstance(entry, level);
    AEffect* neighbour = createInstance(entry, level);
    if (!twin || !neighbour) {
        for (AEffect* made : {effect, twin, neighbour})
            if (made) made->dispatcher(made, effClose, 0, 0, nullptr, 0.0f);
        return "the entry point returned no second or third record";
    }
    ByteReader in(data, size);
    (void)in.byte();  // the kernel level
    ++counters.sessions;
    defaultHostAnswers();
    const std::string broken = Session(effect, twin, neighbour, in).play(true).broken;
    defaultHostAnswers();
    return broken;
}

}  // namespace kelvorn::fuzz
