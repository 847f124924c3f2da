// SPDX-License-Identifier: ISC
#include "ProgressBar.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
constexpr int kWidth = 30;
constexpr auto kInterval = std::chrono::milliseconds(100);

// Whether the terminal takes "\r" and the erase-line escape: not a dumb one
// (Emacs' shell, some CI consoles), nor one that names no kind at all.
bool drawsLines() {
    const char* term = std::getenv("TERM");
    return term && *term && std::strcmp(term, "dumb") != 0;
}
}  // namespace

// Whether to draw is decided once here: it needs the caller's wish, stderr on a terminal and a
// TERM that draws lines. Otherwise update returns at once.
ProgressBar::ProgressBar(std::int64_t totalFrames, int sampleRate, bool wanted)
    : total(totalFrames),
      rate(sampleRate),
      enabled(wanted && isatty(STDERR_FILENO) == 1 && drawsLines()),
      started(std::chrono::steady_clock::now()) {}

ProgressBar::~ProgressBar() {
    // Erases only if something was drawn, so a quiet run leaves stderr untouched.
    if (drawn) std::fprintf(stderr, "\r\033[K");
}

void ProgressBar::update(std::int64_t inputFrames, std::int64_t tailFrames) {
    if (!enabled) return;
    const auto now = std::chrono::steady_clock::now();
    // The first call always draws; later calls draw at most once every 100 ms.
    if (drawn && now - lastDraw < kInterval) return;
    lastDraw = now;
    drawn = true;
    const bool known = total > 0;
    const double fraction = known ? std::min(1.0, static_cast<double>(inputFrames) / total) : 0.0;
    // Half the input done fills 15 of the 30 cells with # and the rest with -.
    const int filled = static_cast<int>(fraction * kWidth);
    std::string bar(filled, '#');
    bar.resize(kWidth, '-');
    const double done = static_cast<double>(inputFrames) / rate;
    const double elapsed = std::chrono::duration<double>(now - started).count();
    // Speed in seconds of audio per second; the time left counts the input only.
    const double speed = elapsed > 0.0 ? (done + static_cast<double>(tailFrames) / rate) / elapsed : 0.0;
    std::string line = known ? "\rrendering [" + bar + "] " + std::to_string(static_cast<int>(fraction * 100)) + "%  "
                             : std::string("\rrendering  ");
    char text[128];
    std::snprintf(text, sizeof text, "%.1f s", done);
    line += text;
    if (known) {
        std::snprintf(text, sizeof text, " of %.1f s", static_cast<double>(total) / rate);
        line += text;
    }
    if (tailFrames > 0) {
        std::snprintf(text, sizeof text, " + tail %.1f s", static_cast<double>(tailFrames) / rate);
        line += text;
    }
    if (speed > 0.0) {
        std::snprintf(text, sizeof text, "  %.1fx", speed);
        line += text;
        if (known && tailFrames == 0) {
            // Example: with 10 s of input at 44100 Hz and 5 s done after 2.5 s, the speed is 2.0x.
            // The 5 s left / 2.0 = 2.5, rounded to 3, shows 0:03 left. Nothing is shown while tail
            // frames are rendered.
            const long left = std::lround((static_cast<double>(total - inputFrames) / rate) / speed);
            std::snprintf(text, sizeof text, "  %ld:%02ld left", left / 60, left % 60);
            line += text;
        }
    }
    // The leading carriage return and trailing erase-to-end-of-line mean a shorter line leaves
    // nothing of the previous one.
    std::fprintf(stderr, "%s\033[K", line.c_str());
    std::fflush(stderr);
}
