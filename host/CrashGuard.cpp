// SPDX-License-Identifier: ISC
#include "CrashGuard.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace {

char temporaryPath[4096] = {};
volatile sig_atomic_t stopRequested = 0;
volatile sig_atomic_t streaming = 0;  // audio already went into a stream

void writeText(const char* text) {
    const ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
    (void)ignored;
}

void onFatal(int signal) {
    if (temporaryPath[0]) unlink(temporaryPath);
    const char* name = signal == SIGSEGV ? "SIGSEGV" : signal == SIGBUS ? "SIGBUS" : signal == SIGFPE ? "SIGFPE"
                     : signal == SIGILL  ? "SIGILL"  : "SIGABRT";
    writeText("kelvorn: error: the plug-in crashed (");
    writeText(name);
    writeText(streaming ? "); the output stream ends where it stopped\n" : "); no output was written\n");
    _exit(70);
}

void onInterrupt(int signal) {
    if (stopRequested) {  // a second Ctrl-C: leave now, as a shell reports the signal
        if (temporaryPath[0]) unlink(temporaryPath);
        _exit(128 + signal);
    }
    stopRequested = signal;
}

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
    // A closed pipe or a file-size limit is a failed write to report, not a
    // reason to die with the temporary file left behind.
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
}

void setTemporaryFile(const char* path) {
    temporaryPath[0] = '\0';
    if (path && std::strlen(path) < sizeof temporaryPath) std::strcpy(temporaryPath, path);
}

void setStreaming(bool on) { streaming = on ? 1 : 0; }

std::string afterStop() {
    return streaming ? "the output stream ends where it stopped" : "no output was written";
}

bool interrupted() { return stopRequested != 0; }

int interruptSignal() { return stopRequested; }

}  // namespace CrashGuard
