// SPDX-License-Identifier: ISC
// Keeps a crash inside a plug-in from ending the command without a word or
// leaving a temporary file behind: fatal signals print one line on stderr,
// remove the registered temporary file and exit 70; SIGINT, SIGTERM and
// SIGHUP ask the render to stop (the command then exits 128 + the signal);
// SIGPIPE and SIGXFSZ are ignored so that writes fail with an error instead.
// install() runs on the main thread before any job starts; the other
// operations may be called from any thread (several jobs render at once
// with -j); the handlers use only async-signal-safe calls.
#pragma once

#include <pthread.h>

#include <string>

namespace CrashGuard {
void install();
// A temporary output to remove if the process dies, and its removal from
// that list once it is in place or gone. Up to kTemporaryFiles at once (one
// per job); any beyond are left alone.
inline constexpr int kTemporaryFiles = 64;
void addTemporaryFile(const char* path);
void removeTemporaryFile(const char* path);
// Whether audio is going straight into a stream (so a stop leaves it cut
// short, rather than leaving nothing), and the words for it. Counted: each
// stream opened is closed once.
void setStreaming(bool on);
std::string afterStop();
// Wakes a thread blocked in a system call (opening or reading a FIFO that
// nobody writes) so that it sees a stop: the call fails with EINTR. Stop
// signals go to any one thread of the process; the others are woken so.
void wake(pthread_t thread);
// Whether Ctrl-C asked the render to stop (checked between blocks).
bool interrupted();
// The signal that asked it (SIGINT, SIGTERM, SIGHUP), 0 if none.
int interruptSignal();
}  // namespace CrashGuard
