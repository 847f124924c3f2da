// SPDX-License-Identifier: ISC
// Processing, parameter changes and program changes run on the host's audio
// thread (or race with it) and must never allocate, lock or enter the
// kernel. Every path is driven through the record: all programs, parameters
// inside and outside 0..1, wall 2 on and off, pitch stages on, blocks from
// 0 frames up to the longest block, in place and out of place.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <limits>
#include <mutex>
#include <vector>

#include "KelvornConstants.h"
#include "PluginHost.h"
#include "RealtimeCheck.h"

#ifdef KELVORN_LV2_BINARY
#include <dlfcn.h>
#include <lv2/core/lv2.h>
#endif

#ifdef KELVORN_CLAP_BINARY
#include "ClapHost.h"
#include "ClapIdentity.h"
#endif

#ifdef KELVORN_VST3_TESTS
#include "Vst3Host.h"
#include "Vst3Identity.h"
#endif

#if defined(__x86_64__) && defined(__linux__)
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#define KELVORN_SECCOMP_CHECK 1
#endif

namespace {

// The longest block a host may pass in one call: the effect's work length.
constexpr VstInt32 kLongestBlock = kelvorn::kCapacity;

// Buffers made before any check starts, so that the check sees only the
// plug-in's own work.
struct Buffers {
    std::vector<float> inL, inR, outL, outR;
    Buffers() : inL(kLongestBlock), inR(kLongestBlock), outL(kLongestBlock), outR(kLongestBlock) {
        for (VstInt32 i = 0; i < kLongestBlock; ++i) {
            inL[i] = std::sin(0.01f * static_cast<float>(i));
            inR[i] = (i % 100 < 50) ? 0.5f : -0.5f;
        }
    }
};

void process(PluginInstance& plugin, Buffers& b, VstInt32 frames, bool inPlace) {
    float* inputs[2] = {b.inL.data(), b.inR.data()};
    float* separate[2] = {b.outL.data(), b.outR.data()};
    plugin.processReplacing(inputs, inPlace ? inputs : separate, frames);
}

// Everything the audio thread may be asked to do, in one sequence.
void exerciseRealtimePaths(PluginInstance& plugin, Buffers& b) {
    const VstInt32 blocks[] = {0, 1, 256, 511, 4096};
    const float values[] = {0.0f, 0.25f, 0.5f, 0.6f, 0.9f, 1.0f, -1.0f, 2.0f,
                            std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
    for (VstIntPtr program = 0; program < 16; ++program) {
        plugin.dispatch(effSetProgram, 0, program);
        process(plugin, b, 512, program % 2 == 0);
    }
    for (VstInt32 index = -1; index <= 9; ++index)
        for (float v : values) plugin.setParameter(index, v);
    // wall 2 on, both pitch stages shifting
    const float busy[9] = {1.0f, 0.2f, 0.1f, 0.2f, 0.8f, 1.0f, 0.05f, 0.2f, 0.1f};
    for (VstInt32 i = 0; i < 9; ++i) plugin.setParameter(i, busy[i]);
    for (VstInt32 frames : blocks) {
        process(plugin, b, frames, false);
        process(plugin, b, frames, true);
    }
    // the longest block, split inside the plug-in (pitch stages off: they
    // would only make the run longer)
    plugin.setParameter(4, 1.0f / 3.0f);
    plugin.setParameter(8, 1.0f / 3.0f);
    process(plugin, b, kLongestBlock, true);
}

class RealtimeSafety : public ::testing::Test {
protected:
    PluginModule module{kelvornModulePath()};
    PluginInstance plugin{module};
    Buffers buffers;
};

// Runs `exercise` once unchecked (first-call binding is the loader's
// business), then again under the check, which must count no allocation,
// release or lock.
template <typename Exercise>
void expectNothingAllocatedOrLocked(Exercise&& exercise) {
    exercise();
    armRealtimeCheck();
    exercise();
    const RealtimeCounts counts = disarmRealtimeCheck();
    EXPECT_EQ(counts.allocations, 0);
    EXPECT_EQ(counts.releases, 0);
    EXPECT_EQ(counts.locks, 0);
}

TEST_F(RealtimeSafety, ProcessingAndParameterChangesAllocateAndLockNothing) {
    expectNothingAllocatedOrLocked([&] { exerciseRealtimePaths(plugin, buffers); });
}

#ifdef KELVORN_LV2_BINARY

// The LV2 binary's run, which declares itself hard-real-time capable: with
// controls changing (inside and outside 0..1), both pitch stages, every kind
// of buffer sharing (the left output on the right input takes the path that
// copies the input aside) and blocks up to beyond the longest piece.
class Lv2RealtimeSafety : public ::testing::Test {
protected:
    Lv2RealtimeSafety() {
        handle = dlopen(KELVORN_LV2_BINARY, RTLD_NOW | RTLD_LOCAL);
        if (!handle) return;
        const auto entry = reinterpret_cast<const LV2_Descriptor* (*)(uint32_t)>(dlsym(handle, "lv2_descriptor"));
        descriptor = entry ? entry(0) : nullptr;
        if (!descriptor) return;
        const LV2_Feature* none[] = {nullptr};
        instance = descriptor->instantiate(descriptor, 48000.0, KELVORN_LV2_BUNDLE, none);
        for (uint32_t i = 0; i < 9; ++i) descriptor->connect_port(instance, 4 + i, &controls[i]);
        for (uint32_t i = 0; i < 2; ++i) descriptor->connect_port(instance, 13 + i, &readouts[i]);  // delays in ms
        descriptor->activate(instance);
    }
    ~Lv2RealtimeSafety() override {
        if (instance) descriptor->cleanup(instance);
        if (handle) dlclose(handle);
    }

    void run(float* inL, float* inR, float* outL, float* outR, uint32_t frames) {
        float* ports[4] = {inL, inR, outL, outR};
        for (uint32_t port = 0; port < 4; ++port) descriptor->connect_port(instance, port, ports[port]);
        descriptor->run(instance, frames);
    }

    void exercise() {
        // the controls in their display units (samples, factors), and any float
        const float values[] = {0.0f, 0.5f, 0.9f, 1.0f, -1.0f, 2.0f, 66150.0f, 1e30f,
                                std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
        for (float v : values) {
            controls.fill(v);
            run(b.inL.data(), b.inR.data(), b.outL.data(), b.outR.data(), 256);
        }
        // wall 2 on, both stages shifting
        controls = {1.0f, 0.2f, 6615.0f, 0.4f, 1.7f, 1.0f, 3307.0f, 0.4f, 0.65f};
        for (uint32_t frames : {0u, 1u, 511u, 4096u, 10000u}) {
            run(b.inL.data(), b.inR.data(), b.outL.data(), b.outR.data(), frames);
            run(b.inL.data(), b.inR.data(), b.inL.data(), b.inR.data(), frames);  // in place
            run(b.inL.data(), b.inR.data(), b.inR.data(), b.inL.data(), frames);  // crossed: a copy aside
        }
        controls[4] = controls[8] = 1.0f;  // unshifted
        run(b.inL.data(), b.inR.data(), b.outL.data(), b.outR.data(), kLongestBlock);
    }

    void* handle = nullptr;
    const LV2_Descriptor* descriptor = nullptr;
    LV2_Handle instance = nullptr;
    std::array<float, 9> controls{};
    std::array<float, 2> readouts{};
    Buffers b;
};

TEST_F(Lv2RealtimeSafety, RunAllocatesAndLocksNothing) {
    ASSERT_NE(instance, nullptr) << dlerror();
    expectNothingAllocatedOrLocked([&] { exercise(); });
}

#endif

#ifdef KELVORN_VST3_TESTS

// The VST3 module's process: parameter changes (every parameter inside and
// outside 0..1, programs, the bypass), every kind of buffer sharing and
// missing buffers (the paths through the adapter's own memory), blocks from
// 0 frames up to the longest piece. The host's change lists are made first.
class Vst3RealtimeSafety : public ::testing::Test {
protected:
    Vst3RealtimeSafety() {
        const float values[] = {0.0f, 0.5f, 0.9f, 1.0f, -1.0f, 2.0f, 1e30f,
                                std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
        for (float v : values) {
            auto& changes = everyValue.emplace_back();
            for (v3_param_id id = 0; id < 9; ++id) changes.add(id, 0, v);
        }
        const double programs[] = {0.25, 0.5, 1.0};
        for (double p : programs) {
            auto& changes = everyValue.emplace_back();
            changes.add(kelvorn::vst3::kProgramId, 0, p);
            changes.add(kelvorn::vst3::kBypassId, 0, p == 0.5 ? 1.0 : 0.0);
            changes.add(kelvorn::kW1Pitch, 0, 0.8);
            changes.add(kelvorn::kW1Pitch, 17, 0.1);
        }
        started = instance.start(48000.0, kLongestBlock);
    }
    ~Vst3RealtimeSafety() override {
        if (started) instance.stop();
    }

    void exercise() {
        float* l = b.inL.data();
        float* r = b.inR.data();
        for (auto& changes : everyValue) instance.process(l, r, b.outL.data(), b.outR.data(), 256, &changes);
        for (std::int32_t frames : {0, 1, 511, 4096, 10000}) {
            instance.process(l, r, b.outL.data(), b.outR.data(), frames);
            instance.process(l, r, l, r, frames);                           // in place
            instance.process(l, r, r, l, frames);                           // crossed: a copy aside
            instance.process(l, nullptr, b.outL.data(), nullptr, frames);  // silence in, output discarded
        }
        instance.process(l, r, b.outL.data(), b.outR.data(), kLongestBlock);
    }

    Vst3Module module{vst3ModulePath()};
    Vst3Instance instance{module.factory()};
    std::deque<ParameterChanges> everyValue;  // (each keeps its address)
    bool started = false;
    Buffers b;
};

TEST_F(Vst3RealtimeSafety, ProcessAllocatesAndLocksNothing) {
    ASSERT_TRUE(started);
    expectNothingAllocatedOrLocked([&] { exercise(); });
}

#endif

#ifdef KELVORN_CLAP_BINARY

// The CLAP plug-in's process: parameter events at any frame (every parameter
// inside and outside 0..1, programs, which send the host nine values, the
// bypass), every kind of buffer sharing and missing buffers, blocks from 0
// frames up to the longest piece. The host's event lists are made first.
class ClapRealtimeSafety : public ::testing::Test {
protected:
    ClapRealtimeSafety() {
        const float values[] = {0.0f, 0.5f, 0.9f, 1.0f, -1.0f, 2.0f, 1e30f,
                                std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
        for (float v : values) {
            auto& events = everyValue.emplace_back();
            for (clap_id id = 0; id < 9; ++id) events.add(id * 20, id, v);
        }
        for (double p : {1.0, 3.0, 4.0}) {
            auto& events = everyValue.emplace_back();
            events.add(0, kelvorn::kClapProgramId, p);
            events.add(5, kelvorn::kClapBypassId, p == 3.0 ? 1.0 : 0.0);
            events.add(17, kelvorn::kW1Pitch, 0.8);
            events.add(200, kelvorn::kW2Enable, p == 4.0 ? 0.0 : 1.0);
        }
        sent.values.reserve(1 << 12);
    }

    void exercise() {
        float* l = b.inL.data();
        float* r = b.inR.data();
        for (auto& events : everyValue) instance.process(l, r, b.outL.data(), b.outR.data(), 256, &events, &sent);
        sent.values.clear();
        for (std::uint32_t frames : {0u, 1u, 511u, 4096u, 10000u}) {
            instance.process(l, r, b.outL.data(), b.outR.data(), frames);
            instance.process(l, r, l, r, frames);                           // in place
            instance.process(l, r, r, l, frames);                           // crossed: a copy aside
            instance.process(l, nullptr, b.outL.data(), nullptr, frames);  // silence in, output dropped
        }
        instance.process(l, r, b.outL.data(), b.outR.data(), kLongestBlock);
    }

    ClapBinary binary{KELVORN_CLAP_BINARY};
    ClapInstance instance{binary};
    std::deque<EventList> everyValue;  // (each keeps its address)
    OutputEvents sent;
    Buffers b;
};

TEST_F(ClapRealtimeSafety, ProcessAllocatesAndLocksNothing) {
    expectNothingAllocatedOrLocked([&] { exercise(); });
}

#endif

TEST(RealtimeCheck, CountsAllocationsAndLocksOnlyWhileArmed) {
    std::mutex outside;
    outside.lock();
    outside.unlock();
    armRealtimeCheck();
    // (escaping the pointers keeps the compiler from eliding the pairs)
    auto* block = new std::vector<int>(100);
    asm volatile("" : : "g"(block) : "memory");
    delete block;
    void* raw = std::malloc(10);
    asm volatile("" : : "g"(raw) : "memory");
    std::free(raw);
    std::mutex m;
    m.lock();
    m.unlock();
    const RealtimeCounts counts = disarmRealtimeCheck();
    EXPECT_EQ(counts.allocations, 3);
    EXPECT_EQ(counts.releases, 3);
    EXPECT_EQ(counts.locks, 1);
}

#ifdef KELVORN_SECCOMP_CHECK

// Runs `work` in a child process in which any system call other than the
// final exit stops the child; returns the number of the first system call
// made, -1 when none was, or -2 when this kernel refuses seccomp filters.
template <typename Work>
long firstSystemCallIn(Work work) {
    auto* shared = static_cast<long*>(
        mmap(nullptr, sizeof(long), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    *shared = -1;
    const pid_t child = fork();
    if (child == 0) {
        static long* report;
        report = shared;
        struct sigaction action {};
        action.sa_flags = SA_SIGINFO;
        action.sa_sigaction = [](int, siginfo_t* info, void*) {
            *report = info->si_syscall;
            syscall(SYS_exit_group, 3);
        };
        sigaction(SIGSYS, &action, nullptr);
        sock_filter filter[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_exit_group, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_rt_sigreturn, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP),
        };
        sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
        if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
            prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program, 0, 0) != 0)
            _exit(4);
        work();
        syscall(SYS_exit_group, 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    const long first = *shared;
    munmap(shared, sizeof(long));
    if (WIFEXITED(status) && WEXITSTATUS(status) == 4) return -2;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return -1;
    return first >= 0 ? first : 100000 + status;  // killed some other way
}

TEST(RealtimeCheck, SeccompChildReportsTheFirstSystemCall) {
    const long first = firstSystemCallIn([] { (void)getppid(); });
    if (first == -2) GTEST_SKIP() << "this kernel refuses seccomp filters";
    EXPECT_EQ(first, static_cast<long>(__NR_getppid));
    EXPECT_EQ(firstSystemCallIn([] {}), -1);
}

TEST_F(RealtimeSafety, ProcessingAndParameterChangesMakeNoSystemCall) {
    exerciseRealtimePaths(plugin, buffers);
    const long first = firstSystemCallIn([this] { exerciseRealtimePaths(plugin, buffers); });
    if (first == -2) GTEST_SKIP() << "this kernel refuses seccomp filters";
    EXPECT_EQ(first, -1) << "first system call: " << first;
}

#ifdef KELVORN_VST3_TESTS
TEST_F(Vst3RealtimeSafety, ProcessMakesNoSystemCall) {
    ASSERT_TRUE(started);
    exercise();
    const long first = firstSystemCallIn([this] { exercise(); });
    if (first == -2) GTEST_SKIP() << "this kernel refuses seccomp filters";
    EXPECT_EQ(first, -1) << "first system call: " << first;
}
#endif

#ifdef KELVORN_LV2_BINARY
TEST_F(Lv2RealtimeSafety, RunMakesNoSystemCall) {
    ASSERT_NE(instance, nullptr);
    exercise();
    const long first = firstSystemCallIn([this] { exercise(); });
    if (first == -2) GTEST_SKIP() << "this kernel refuses seccomp filters";
    EXPECT_EQ(first, -1) << "first system call: " << first;
}
#endif

#endif

}  // namespace
