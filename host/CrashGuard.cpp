// SPDX-License-Identifier: ISC
#include "CrashGuard.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace {

// A slot is free (0), being filled or emptied (1) or holds a path to remove (2).
struct TemporarySlot {
    std::atomic<int> state{0};
    char path[4096] = {};
};
TemporarySlot temporaries[CrashGuard::kTemporaryFiles];
volatile sig_atomic_t stopRequested = 0;
std::atomic<int> streams{0};  // outputs whose audio already went into a stream

void removeTemporaryFiles() {
    for (auto& slot : temporaries)
        if (slot.state.load() == 2) unlink(slot.path);
}

void writeText(const char* text) {
    const ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
    (void)ignored;
}

void onFatal(int signal) {
    removeTemporaryFiles();
    const char* name = signal == SIGSEGV ? "SIGSEGV" : signal == SIGBUS ? "SIGBUS" : signal == SIGFPE ? "SIGFPE"
                     : signal == SIGILL  ? "SIGILL"  : "SIGABRT";
    writeText("kelvorn: error: the plug-in crashed (");
    writeText(name);
    writeText(streams.load() > 0 ? "); the output stream ends where it stopped\n" : "); no output was written\n");
    _exit(70);
}

void onInterrupt(int signal) {
    if (stopRequested) {  // a second Ctrl-C: leave now, as a shell reports the signal
        removeTemporaryFiles();
        _exit(128 + signal);
    }
    stopRequested = signal;
}

void onWake(int) {}

constexpr int kWakeSignal = SIGUSR1;

}  // namespace

namespace CrashGuard {

void install() {
    struct sigaction fatal {};
    fatal.sa_handler = onFatal;
    fatal.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigemptyset(&fatal.sa_mask);
    for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(s, &fatal, nullptr);
    struct sigaction interrupt {};
    interrupt.sa_handler = onInterrupt;
    sigemptyset(&interrupt.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &interrupt, nullptr);
    // Without SA_RESTART, so that a blocked call returns.
    struct sigaction wake {};
    wake.sa_handler = onWake;
    sigemptyset(&wake.sa_mask);
    sigaction(kWakeSignal, &wake, nullptr);
    // A closed pipe or a file-size limit is a failed write to report, not a
    // reason to die with the temporary file left behind.
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
}

void addTemporaryFile(const char* path) {
    if (std::strlen(path) >= sizeof temporaries[0].path) return;
    for (auto& slot : temporaries) {
        int free = 0;
        if (!slot.state.compare_exchange_strong(free, 1)) continue;
        std::strcpy(slot.path, path);
        slot.state.store(2);
        return;
    }
}

void removeTemporaryFile(const char* path) {
    for (auto& slot : temporaries) {
        int held = 2;
        if (slot.state.load() != 2 || std::strcmp(slot.path, path) != 0) continue;
        if (!slot.state.compare_exchange_strong(held, 1)) continue;
        slot.path[0] = '\0';
        slot.state.store(0);
        return;
    }
}

void setStreaming(bool on) { streams.fetch_add(on ? 1 : -1); }

std::string afterStop() {
    return streams.load() > 0 ? "the output stream ends where it stopped" : "no output was written";
}

void wake(pthread_t thread) { pthread_kill(thread, kWakeSignal); }

bool interrupted() { return stopRequested != 0; }

int interruptSignal() { return stopRequested; }

}  // namespace CrashGuard
