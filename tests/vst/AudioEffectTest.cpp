// SPDX-License-Identifier: ISC
// The base effect class as a host meets it: the record after construction,
// the six entries, the base dispatcher's answers, the editor opcodes, closing,
// the host calls 0 to 4 and the record's flag setters. Requests go through
// the record's function pointers, exactly as a host sends them.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "AudioEffect.h"
#include "PluginHost.h"
#include "RecordChecks.h"
#include "TestEffect.h"

namespace {

using Log = std::vector<std::string>;

// Nothing but the base class: every answer here is AudioEffect's own.
class BaseEffect : public AudioEffect {
public:
    // Passes the program and parameter counts straight to AudioEffect. A null events pointer means
    // nothing is logged; otherwise the log must outlive the object, because the destructor writes
    // to it after the test has closed the effect through its record.
    BaseEffect(audioMasterCallback audioMaster, VstInt32 programs, VstInt32 params, Log* events = nullptr)
        : AudioEffect(audioMaster, programs, params), events(events) {}
    // Records "destroyed" so a test can tell that effClose sent through the record deletes the
    // object. AfterConstruction expects "close" before "destroyed", so close runs before
    // destruction.
    ~BaseEffect() override {
        if (events) events->push_back("destroyed");
    }
    void close() override {
        if (events) events->push_back("close");
    }
    // Empty, so nothing in BaseEffect's processing differs from what the base class does.
    void processReplacing(float**, float**, VstInt32) override {}
    Log* events;
};

// The test effect, with the text and program-name operations logged too and
// its end reported to a log that outlives it.
class ProbeEffect : public TestEffect {
public:
    // events is kept apart from the inherited log because that log is destroyed with the object,
    // while events belongs to the test and can still receive the destructor's entry.
    explicit ProbeEffect(audioMasterCallback audioMaster, Log* events = nullptr)
        : TestEffect(audioMaster), events(events) {}
    ~ProbeEffect() override {
        if (events) events->push_back("destroyed");
    }
    // Calls TestEffect::close first, so the inherited log gets "close" before events does.
    void close() override {
        TestEffect::close();
        if (events) events->push_back("close");
    }
    // Logs the name without calling the base. The dispatcher test passes a buffer holding "text",
    // so it expects "setProgramName text".
    void setProgramName(char* name) override { log.push_back(std::string("setProgramName ") + name); }
    // This getter and the three parameter-text getters log and then forward to the base, so the
    // base's default text can still be checked by TextOpcodesGiveTheEmptyTextByDefault.
    void getProgramName(char* name) override {
        log.push_back("getProgramName");
        TestEffect::getProgramName(name);
    }
    void getParameterLabel(VstInt32 index, char* text) override {
        log.push_back("getParameterLabel " + std::to_string(index));
        TestEffect::getParameterLabel(index, text);
    }
    void getParameterDisplay(VstInt32 index, char* text) override {
        log.push_back("getParameterDisplay " + std::to_string(index));
        TestEffect::getParameterDisplay(index, text);
    }
    void getParameterName(VstInt32 index, char* text) override {
        log.push_back("getParameterName " + std::to_string(index));
        TestEffect::getParameterName(index, text);
    }
    // std::to_string prints six decimals, so 48000.0f is logged as "setSampleRate 48000.000000",
    // the row the opcode table expects.
    void setSampleRate(float rate) override {
        log.push_back("setSampleRate " + std::to_string(rate));
        TestEffect::setSampleRate(rate);
    }
    void setBlockSize(VstInt32 size) override {
        log.push_back("setBlockSize " + std::to_string(size));
        TestEffect::setBlockSize(size);
    }
    // This and processDoubleReplacing log the frame count and then forward, so a test can see the
    // entry was reached while also checking that the base left the output buffers as they were.
    void process(float** inputs, float** outputs, VstInt32 frames) override {
        log.push_back("process " + std::to_string(frames));
        TestEffect::process(inputs, outputs, frames);
    }
    void processDoubleReplacing(double** inputs, double** outputs, VstInt32 frames) override {
        log.push_back("processDoubleReplacing " + std::to_string(frames));
        TestEffect::processDoubleReplacing(inputs, outputs, frames);
    }
    Log* events;
};

// An editor that reports what reaches it.
class FakeEditor : public AEffEditor {
public:
    // succeed sets what getRect and open return, so the dispatcher's answer can be checked both
    // ways. calls must outlive the editor, since the destructor writes to it when the effect
    // deletes the editor.
    FakeEditor(Log* calls, bool succeed) : calls(calls), succeed(succeed) {}
    ~FakeEditor() override { calls->push_back("editor destroyed"); }
    // Stores the rectangle's address even when it reports failure, so the test can read
    // rect->right in both passes.
    bool getRect(ERect** rect) override {
        calls->push_back("getRect");
        *rect = &area;
        return succeed;
    }
    // Tells a null parent apart from a real one; the test passes the address of a local int, so it
    // expects "open window".
    bool open(void* parent) override {
        calls->push_back(parent ? "open window" : "open null");
        return succeed;
    }
    void close() override { calls->push_back("close"); }
    void idle() override { calls->push_back("idle"); }
    bool onKeyDown(VstKeyCode&) override { return false; }
    bool onKeyUp(VstKeyCode&) override { return false; }
    bool setKnobMode(VstInt32) override { return false; }

    // right is 200, the value the editor test reads back through the pointer effEditGetRect
    // returns.
    ERect area{0, 0, 100, 200};
    Log* calls;
    bool succeed;
};

// Sends a request the way a host does: through the record's dispatcher pointer, with the record as
// the first argument. Unused arguments default to zero or null.
VstIntPtr dispatch(AEffect* e, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                   float opt = 0.0f) {
    return e->dispatcher(e, opcode, index, value, ptr, opt);
}

// A host's view of one instance: made by the test, closed through the record.
class BaseDispatcher : public ::testing::Test {
protected:
    // The effect is created with new because effClose sent through the record deletes it; the test
    // never deletes it itself.
    void SetUp() override {
        effect = new ProbeEffect(RecordingHost::callback, &events);
        record = effect->getAeffect();
    }
    // Closes the effect through its record, expecting the answer 1, unless the test has already
    // done so and set record to null.
    void TearDown() override {
        if (record) {
            EXPECT_EQ(dispatch(record, effClose), 1);
        }
    }
    // Tests read host.calls to check that a request sent nothing to the host callback.
    RecordingHost host;
    Log events;
    ProbeEffect* effect = nullptr;
    AEffect* record = nullptr;
};

// kNoEf is the unique ID a new record carries; kNvEf is the answer to effIdentify.
constexpr VstInt32 kNoEf = 0x4E6F4566;
constexpr VstInt32 kNvEf = 0x4E764566;
// Used only where VstIntPtr is 64 bits wide.
constexpr std::int64_t kBit32 = std::int64_t{1} << 32;

// Checks the record a new effect gets: one input, two outputs, only effFlagsCanReplacing set,
// version 1, future all zero, and all six entries set. It also checks the defaults of 44100 Hz
// sample rate, block size 1024 and program 0.
TEST(AudioEffectRecord, AfterConstruction) {
    Log events;
    auto* effect = new BaseEffect(RecordingHost::callback, 7, 5, &events);
    AEffect* e = effect->getAeffect();
    expectPlainRecordFields(*e);
    EXPECT_NE(e->dispatcher, nullptr);
    EXPECT_NE(e->process, nullptr);
    EXPECT_NE(e->setParameter, nullptr);
    EXPECT_NE(e->getParameter, nullptr);
    EXPECT_NE(e->processReplacing, nullptr);
    EXPECT_NE(e->processDoubleReplacing, nullptr);
    EXPECT_EQ(e->numPrograms, 7);
    EXPECT_EQ(e->numParams, 5);
    EXPECT_EQ(e->numInputs, 1);
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_EQ(e->flags, effFlagsCanReplacing);
    EXPECT_EQ(e->object, static_cast<AudioEffect*>(effect));
    EXPECT_EQ(e->uniqueID, kNoEf);
    EXPECT_EQ(e->version, 1);
    // Compares future byte for byte with a zeroed buffer of the same size.
    EXPECT_EQ(std::memcmp(e->future, std::vector<char>(sizeof e->future, 0).data(), sizeof e->future), 0);
    // The record is part of the object, so its address never changes.
    EXPECT_EQ(effect->getAeffect(), e);
    // The record lies inside the object's own bytes, which is why getAeffect keeps returning the
    // same pointer.
    EXPECT_GE(reinterpret_cast<char*>(e), reinterpret_cast<char*>(effect));
    EXPECT_LT(reinterpret_cast<char*>(e), reinterpret_cast<char*>(effect) + sizeof(BaseEffect));

    EXPECT_EQ(effect->getSampleRate(), 44100.0f);
    EXPECT_EQ(effect->getBlockSize(), 1024);
    EXPECT_EQ(effect->getProgram(), 0);
    EXPECT_EQ(effect->getEditor(), nullptr);
    EXPECT_EQ(effect->getParameter(0), 0.0f);
    EXPECT_EQ(effect->getVu(), 0.0f);

    // Closing through the record answers 1 and deletes the effect; the events log shows close and
    // then destruction.
    EXPECT_EQ(dispatch(e, effClose), 1);
    EXPECT_EQ(events, (Log{"close", "destroyed"}));
}

TEST_F(BaseDispatcher, EntriesReachTheVirtualOperations) {
    record->setParameter(record, 1, 0.5f);
    EXPECT_EQ(record->getParameter(record, 1), 0.5f);
    EXPECT_EQ(record->getParameter(record, 0), 0.0f);

    float in[4] = {1, 2, 3, 4}, out[4] = {9, 9, 9, 9};
    float* ins[2] = {in, in};
    float* outs[2] = {out, out};
    record->processReplacing(record, ins, outs, 4);
    EXPECT_EQ(out[3], 0.0f);  // the test effect scales by parameter 0, still 0
    record->setParameter(record, 0, 0.5f);
    record->processReplacing(record, ins, outs, 4);
    EXPECT_EQ(out[3], 2.0f);
    EXPECT_EQ(out[0], 0.5f);

    // Deprecated accumulating and double processing reach their (empty) operations.
    float acc[4] = {7, 7, 7, 7};
    // The base process and processDoubleReplacing leave their outputs alone, so acc stays 7 and
    // dout stays 5 while the log shows both were reached.
    float* accs[2] = {acc, acc};
    record->process(record, ins, accs, 4);
    double din[2] = {1, 1}, dout[2] = {5, 5};
    double* dins[2] = {din, din};
    double* douts[2] = {dout, dout};
    record->processDoubleReplacing(record, dins, douts, 2);
    EXPECT_EQ(acc[0], 7.0f);
    EXPECT_EQ(dout[0], 5.0);
    // The log has no getParameter entries because TestEffect does not log reads.
    EXPECT_EQ(effect->log, (Log{"setParameter 1 0.500000", "setParameter 0 0.500000", "process 4",
                                "processDoubleReplacing 2"}));
}

// One request with its arguments, the answer the dispatcher should give, and what the effect
// should log.
struct OpcodeCase {
    VstInt32 opcode;
    VstInt32 index;
    VstIntPtr value;
    float opt;
    VstIntPtr answer;
    Log log;  // what the effect saw
};

TEST_F(BaseDispatcher, AnswersOpcodesZeroToTwentyFour) {
    // The rows run in order on one instance, so state carries over. effGetProgram answers 2
    // because the row before it set program 2. effMainsChanged with 0 suspends, and any other
    // value, even -1 or 7, resumes. effIdentify answers kNvEf whatever its arguments. effGetChunk
    // with index 0 asks for the bank and with any other index for a preset. effSetChunk passes
    // value as the byte size. With no editor attached, the editor opcodes answer 0.
    const OpcodeCase cases[] = {
        {effOpen, 0, 0, 0.0f, 0, {"open"}},
        {effSetProgram, 0, 2, 0.0f, 0, {"setProgram 2"}},
        {effGetProgram, 0, 0, 0.0f, 2, {}},  // the program just set
        {effSetProgramName, 0, 0, 0.0f, 0, {"setProgramName text"}},
        {effGetProgramName, 0, 0, 0.0f, 0, {"getProgramName"}},
        {effGetParamLabel, 1, 0, 0.0f, 0, {"getParameterLabel 1"}},
        {effGetParamDisplay, 5, 0, 0.0f, 0, {"getParameterDisplay 5"}},
        {effGetParamName, -3, 0, 0.0f, 0, {"getParameterName -3"}},
        {effGetVu, 0, 0, 0.0f, 0, {}},
        {effSetSampleRate, 0, 0, 48000.0f, 0, {"setSampleRate 48000.000000"}},
        {effSetBlockSize, 0, 512, 0.0f, 0, {"setBlockSize 512"}},
        {effMainsChanged, 0, 0, 0.0f, 0, {"suspend"}},
        {effMainsChanged, 0, 1, 0.0f, 0, {"resume"}},
        {effMainsChanged, 0, -1, 0.0f, 0, {"resume"}},
        {effMainsChanged, 0, 7, 0.0f, 0, {"resume"}},
        {effEditGetRect, 0, 0, 0.0f, 0, {}},
        {effEditOpen, 0, 0, 0.0f, 0, {}},
        {effEditClose, 0, 0, 0.0f, 0, {}},
        {effEditDraw, 0, 0, 0.0f, 0, {}},
        {effEditMouse, 0, 0, 0.0f, 0, {}},
        {effEditKey, 0, 0, 0.0f, 0, {}},
        {effEditIdle, 0, 0, 0.0f, 0, {}},
        {effEditTop, 0, 0, 0.0f, 0, {}},
        {effEditSleep, 0, 0, 0.0f, 0, {}},
        {effIdentify, 0, 0, 0.0f, kNvEf, {}},
        {effIdentify, -9, 123, 2.5f, kNvEf, {}},
        {effGetChunk, 0, 0, 0.0f, 0, {"getChunk bank"}},
        {effGetChunk, 1, 0, 0.0f, 0, {"getChunk preset"}},
        {effGetChunk, -1, 0, 0.0f, 0, {"getChunk preset"}},
        {effSetChunk, 0, 100, 0.0f, 0, {"setChunk 100 bank"}},
        {effSetChunk, 256, 100, 0.0f, 0, {"setChunk 100 preset"}},
    };
    // The log is cleared and the buffer refilled with "text" for every row, so each row sees only
    // its own request. The buffer goes in as ptr to every opcode.
    for (const OpcodeCase& c : cases) {
        effect->log.clear();
        char text[64] = "text";
        EXPECT_EQ(dispatch(record, c.opcode, c.index, c.value, text, c.opt), c.answer) << "opcode " << c.opcode;
        EXPECT_EQ(effect->log, c.log) << "opcode " << c.opcode;
    }
    // The state those requests changed, read back as a host would.
    EXPECT_EQ(effect->getSampleRate(), 48000.0f);
    EXPECT_EQ(effect->getBlockSize(), 512);
}

// Each buffer is filled with 'x'. The base writes only the terminator at text[0], so text[1] must
// still be 'x'.
TEST_F(BaseDispatcher, TextOpcodesGiveTheEmptyTextByDefault) {
    for (VstInt32 opcode : {effGetProgramName, effGetParamLabel, effGetParamDisplay, effGetParamName}) {
        char text[32];
        std::memset(text, 'x', sizeof text);
        dispatch(record, opcode, 0, 0, text);
        EXPECT_EQ(text[0], 0) << opcode;
        EXPECT_EQ(text[1], 'x') << "only the terminator is written, opcode " << opcode;
    }
}

// A value outside 0 to 2 is ignored and the previous program stays. For example 3 after 2 leaves
// 2, and 4 after 0 leaves 0. The same holds for the largest 32-bit value and the pointer-wide
// minimum and maximum.
TEST_F(BaseDispatcher, SetProgramKeepsWithinTheProgramCount) {
    // The test effect has 3 programs.
    struct {
        VstIntPtr value;
        VstInt32 programAfter;
    } const cases[] = {
        {2, 2}, {3, 2}, {-1, 2}, {0, 0}, {4, 0}, {std::numeric_limits<VstInt32>::max(), 0},
        {std::numeric_limits<VstIntPtr>::min(), 0}, {1, 1}, {std::numeric_limits<VstIntPtr>::max(), 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dispatch(record, effSetProgram, 0, c.value), 0) << c.value;
        EXPECT_EQ(dispatch(record, effGetProgram), c.programAfter) << c.value;
    }
    // Only where VstIntPtr is wider than 32 bits. kBit32 + 2 would read as 2 if cut to 32 bits,
    // but the program stays 1 and setProgram is never called, so the log stays empty.
    if constexpr (sizeof(VstIntPtr) > 4) {
        // A 64-bit value whose low 32 bits are a valid program is still out of range.
        effect->log.clear();
        dispatch(record, effSetProgram, 0, static_cast<VstIntPtr>(kBit32 + 2));
        EXPECT_EQ(dispatch(record, effGetProgram), 1);
        EXPECT_TRUE(effect->log.empty());
    }
}

// Opcodes below zero and above the known range each answer 0. They leave the text buffer, the
// record bytes and the effect's log untouched, and send nothing to the host.
TEST_F(BaseDispatcher, UnknownOpcodesAnswerZeroAndChangeNothing) {
    const VstInt32 opcodes[] = {-1, -2, -25, std::numeric_limits<VstInt32>::min(), 80, 81, 100, 1000, 1 << 20,
                                std::numeric_limits<VstInt32>::max()};
    // A copy of the record, compared byte for byte afterwards.
    const AEffect before = *record;
    for (VstInt32 opcode : opcodes) {
        char text[16] = "unchanged";
        EXPECT_EQ(dispatch(record, opcode, 1, 1, text, 1.0f), 0) << opcode;
        EXPECT_STREQ(text, "unchanged") << opcode;
    }
    EXPECT_TRUE(effect->log.empty());
    EXPECT_EQ(std::memcmp(&before, record, sizeof before), 0);
    EXPECT_TRUE(host.calls.empty());
}

// With only the base class present, every opcode from effProcessEvents through 200, plus -1 and
// both 32-bit extremes, answers 0 and changes neither the buffer nor the record.
TEST(AudioEffectDispatcher, BaseAnswersZeroToEveryOpcodeAboveTwentyFour) {
    Log events;
    auto* effect = new BaseEffect(RecordingHost::callback, 4, 2, &events);
    AEffect* e = effect->getAeffect();
    const AEffect before = *e;
    char text[64] = "unchanged";
    for (VstInt32 opcode = effProcessEvents; opcode <= 200; ++opcode)
        EXPECT_EQ(dispatch(e, opcode, 1, 1, text, 1.0f), 0) << opcode;
    for (VstInt32 opcode : {-1, std::numeric_limits<VstInt32>::min(), std::numeric_limits<VstInt32>::max()})
        EXPECT_EQ(dispatch(e, opcode, 1, 1, text, 1.0f), 0) << opcode;
    EXPECT_STREQ(text, "unchanged");
    EXPECT_EQ(std::memcmp(&before, e, sizeof before), 0);
    EXPECT_EQ(dispatch(e, effClose), 1);
    EXPECT_EQ(events, (Log{"close", "destroyed"}));
}

// Calling the dispatcher method directly answers 0 to effClose and only calls close. The record's
// entry answers 1 and also destroys the object, so record is nulled to keep TearDown from closing
// it twice.
TEST_F(BaseDispatcher, CloseThroughTheRecordAnswersOneAndDestroysTheObject) {
    // The dispatcher itself answers 0 to effClose; only the entry destroys.
    EXPECT_EQ(effect->dispatcher(effClose, 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(events, (Log{"close"}));
    events.clear();
    EXPECT_EQ(dispatch(record, effClose), 1);
    record = nullptr;
    EXPECT_EQ(events, (Log{"close", "destroyed"}));
}

// Runs once with an editor that succeeds and once with one that fails. effEditGetRect and
// effEditOpen answer 1 or 0 to match the editor. Only getRect, open, idle and close reach it;
// draw, mouse, key, top and sleep answer 0 and log nothing. effClose deletes the editor along with
// the effect.
TEST(AudioEffectEditor, ForwardedOnlyWhenAttachedAndDeletedWithTheEffect) {
    for (bool succeed : {true, false}) {
        Log calls;
        auto* effect = new ProbeEffect(RecordingHost::callback);
        AEffect* e = effect->getAeffect();
        effect->attachEditor(new FakeEditor(&calls, succeed));
        ERect* rect = nullptr;
        int window = 0;
        EXPECT_EQ(dispatch(e, effEditGetRect, 0, 0, &rect), succeed ? 1 : 0);
        ASSERT_NE(rect, nullptr);
        EXPECT_EQ(rect->right, 200);
        EXPECT_EQ(dispatch(e, effEditOpen, 0, 0, &window), succeed ? 1 : 0);
        EXPECT_EQ(dispatch(e, effEditIdle), 0);
        for (VstInt32 opcode : {effEditDraw, effEditMouse, effEditKey, effEditTop, effEditSleep})
            EXPECT_EQ(dispatch(e, opcode, 0, 0, &window), 0) << opcode;
        EXPECT_EQ(dispatch(e, effEditClose), 0);
        EXPECT_EQ(calls, (Log{"getRect", "open window", "idle", "close"}));
        EXPECT_EQ(dispatch(e, effClose), 1);
        EXPECT_EQ(calls.back(), "editor destroyed");
    }
}

// ---- Host calls 0 to 4 ----

struct HostCallCase {
    // call wraps one AudioEffect method and turns bools into 0 or 1, so every case shares one
    // signature. opcode, index and value are what the host must receive.
    const char* name;
    VstInt32 (*call)(AudioEffect&);  // the result as an integer (bools as 0/1)
    VstInt32 opcode;
    VstInt32 index;
    VstIntPtr value;
};

// Both pin queries send audioMasterPinConnected with the pin number as index; value 0 marks an
// input and 1 an output.
const HostCallCase kHostCalls[] = {
    {"getMasterVersion", [](AudioEffect& fx) { return fx.getMasterVersion(); }, audioMasterVersion, 0, 0},
    {"getCurrentUniqueId", [](AudioEffect& fx) { return fx.getCurrentUniqueId(); }, audioMasterCurrentId, 0, 0},
    {"masterIdle", [](AudioEffect& fx) { fx.masterIdle(); return 0; }, audioMasterIdle, 0, 0},
    {"isInputConnected(3)", [](AudioEffect& fx) { return VstInt32{fx.isInputConnected(3)}; },
     audioMasterPinConnected, 3, 0},
    {"isOutputConnected(5)", [](AudioEffect& fx) { return VstInt32{fx.isOutputConnected(5)}; },
     audioMasterPinConnected, 5, 1},
};

// Each case gets a fresh RecordingHost and expects exactly one call carrying the record pointer, a
// null ptr and opt 0.
TEST(AudioEffectHostCalls, SendTheRecordAndTheirArguments) {
    BaseEffect effect(RecordingHost::callback, 1, 1);
    for (const HostCallCase& c : kHostCalls) {
        RecordingHost host;
        c.call(effect);
        ASSERT_EQ(host.calls.size(), 1u) << c.name;
        EXPECT_EQ(host.calls[0], (HostCall{effect.getAeffect(), c.opcode, c.index, c.value, nullptr, 0.0f}))
            << c.name;
    }
}

// A host answer of 0 gives version 1, and any other answer is passed through; the unique ID is
// always passed through. A pin counts as connected only when the answer is 0, so 1, -1 and 2400
// all mean not connected. For example, 2400 gives version 2400, ID 2400 and both pins false.
TEST(AudioEffectHostCalls, ResultsForEachHostAnswer) {
    // Expected results of version, unique id, input pin, output pin.
    struct {
        VstIntPtr hostAnswer;
        VstInt32 version, uniqueId;
        bool inputConnected, outputConnected;
    } const cases[] = {
        {0, 1, 0, true, true},
        {1, 1, 1, false, false},
        {2400, 2400, 2400, false, false},
        {-1, -1, -1, false, false},
        {kNoEf, kNoEf, kNoEf, false, false},
    };
    BaseEffect effect(RecordingHost::callback, 1, 1);
    for (const auto& c : cases) {
        RecordingHost host;
        host.answer = [&c](const HostCall&) { return c.hostAnswer; };
        EXPECT_EQ(effect.getMasterVersion(), c.version) << c.hostAnswer;
        EXPECT_EQ(effect.getCurrentUniqueId(), c.uniqueId) << c.hostAnswer;
        EXPECT_EQ(effect.isInputConnected(0), c.inputConnected) << c.hostAnswer;
        EXPECT_EQ(effect.isOutputConnected(0), c.outputConnected) << c.hostAnswer;
    }
    // kBit32 has all of its low 32 bits zero. The pins still read as unconnected and the version
    // as non-zero, so the answer is tested at its full width.
    if constexpr (sizeof(VstIntPtr) > 4) {
        // A non-zero answer is never read as 0, even when its low 32 bits are.
        RecordingHost host;
        host.answer = [](const HostCall&) { return static_cast<VstIntPtr>(kBit32); };
        EXPECT_FALSE(effect.isInputConnected(0));
        EXPECT_FALSE(effect.isOutputConnected(0));
        EXPECT_NE(effect.getMasterVersion(), 0);
    }
}

// With a null callback the host queries return fixed results: version 1, ID 0 and both pins
// connected. masterIdle and setParameterAutomated send nothing.
TEST(AudioEffectHostCalls, WithoutCallbackGiveTheFallbacksAndSendNothing) {
    RecordingHost host;  // would see any call that went through its callback
    BaseEffect effect(nullptr, 1, 1);
    EXPECT_EQ(effect.getMasterVersion(), 1);
    EXPECT_EQ(effect.getCurrentUniqueId(), 0);
    effect.masterIdle();
    EXPECT_TRUE(effect.isInputConnected(0));
    EXPECT_TRUE(effect.isOutputConnected(0));
    effect.setParameterAutomated(0, 0.5f);
    EXPECT_TRUE(host.calls.empty());

    ProbeEffect probe(nullptr);
    probe.setParameterAutomated(1, 0.75f);  // the local step still happens
    EXPECT_EQ(probe.getParameter(1), 0.75f);
    EXPECT_TRUE(host.calls.empty());
}

TEST(AudioEffectHostCalls, AutomationSetsTheParameterBeforeTellingTheHost) {
    RecordingHost host;
    ProbeEffect effect(RecordingHost::callback);
    Log seenByHost;
    host.answer = [&](const HostCall&) -> VstIntPtr {
        seenByHost = effect.log;
        return 0;
    };
    effect.setParameterAutomated(3, 0.25f);
    EXPECT_EQ(effect.log, (Log{"setParameter 3 0.250000"}));
    EXPECT_EQ(seenByHost, effect.log);
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0], (HostCall{effect.getAeffect(), audioMasterAutomate, 3, 0, nullptr, 0.25f}));
}

// ---- Record set-up ----

TEST(AudioEffectFlags, EachSetterChangesOnlyItsBit) {
    // Each setter must set or clear just its own bit whatever else is set. Start values include 0,
    // all bits (-1) and alternating patterns; for example, hasClip turns 0x5555 into 0x5557 and
    // back into 0x5555.
    struct {
        const char* name;
        void (*set)(AudioEffect&, bool);
        VstInt32 bit;
    } const setters[] = {
        {"canProcessReplacing", [](AudioEffect& fx, bool on) { fx.canProcessReplacing(on); }, 0x10},
        {"canDoubleReplacing", [](AudioEffect& fx, bool on) { fx.canDoubleReplacing(on); }, 0x1000},
        {"programsAreChunks", [](AudioEffect& fx, bool on) { fx.programsAreChunks(on); }, 0x20},
        {"hasVu", [](AudioEffect& fx, bool on) { fx.hasVu(on); }, 0x4},
        {"hasClip", [](AudioEffect& fx, bool on) { fx.hasClip(on); }, 0x2},
        {"canMono", [](AudioEffect& fx, bool on) { fx.canMono(on); }, 0x8},
    };
    BaseEffect effect(nullptr, 1, 1);
    AEffect* e = effect.getAeffect();
    for (const auto& s : setters) {
        for (VstInt32 start : {0, 0x10, -1, 0x5555, 0x2AAA}) {
            e->flags = start;
            s.set(effect, true);
            EXPECT_EQ(e->flags, start | s.bit) << s.name << " on from " << start;
            s.set(effect, false);
            EXPECT_EQ(e->flags, start & ~s.bit) << s.name << " off from " << start;
        }
    }
    // A new record has only 0x10 set, so clearing it leaves 0 and hasVu then gives exactly 0x4.
    BaseEffect fresh(nullptr, 1, 1);
    fresh.canProcessReplacing(false);
    EXPECT_EQ(fresh.getAeffect()->flags, 0);
    fresh.hasVu(true);
    EXPECT_EQ(fresh.getAeffect()->flags, 0x4);
}

// For each setter, a fresh record is copied and the stored value is written at that field's offset
// in the copy. After the setter runs, comparing all bytes of the real record with the copy proves
// no other field changed.
TEST(AudioEffectRecord, SettersStoreOnlyTheirField) {
    struct {
        const char* name;
        void (*set)(AudioEffect&);
        std::size_t offset;
        VstInt32 stored;
    } const setters[] = {
        {"setUniqueID", [](AudioEffect& fx) { fx.setUniqueID(0x514F566C); }, offsetof(AEffect, uniqueID), 0x514F566C},
        {"setNumInputs", [](AudioEffect& fx) { fx.setNumInputs(2); }, offsetof(AEffect, numInputs), 2},
        {"setNumOutputs", [](AudioEffect& fx) { fx.setNumOutputs(6); }, offsetof(AEffect, numOutputs), 6},
        {"setInitialDelay", [](AudioEffect& fx) { fx.setInitialDelay(4410); }, offsetof(AEffect, initialDelay), 4410},
        {"setRealtimeQualities", [](AudioEffect& fx) { fx.setRealtimeQualities(3); }, offsetof(AEffect, realQualities), 3},
        {"setOfflineQualities", [](AudioEffect& fx) { fx.setOfflineQualities(4); }, offsetof(AEffect, offQualities), 4},
    };
    for (const auto& s : setters) {
        BaseEffect effect(nullptr, 1, 1);
        AEffect expected = *effect.getAeffect();
        std::memcpy(reinterpret_cast<char*>(&expected) + s.offset, &s.stored, sizeof s.stored);
        s.set(effect);
        EXPECT_EQ(std::memcmp(&expected, effect.getAeffect(), sizeof expected), 0) << s.name;
    }
}

}  // namespace
