// SPDX-License-Identifier: ISC
// A one-line progress bar on stderr for long renders, drawn only when stderr
// is a terminal that draws escapes (quiet in pipes, logs, tests and under
// TERM=dumb): how far, how fast (seconds
// of audio per second) and how long the input still takes. Any thread; one object is used by one thread at a time (a render job's).
#pragma once

#include <chrono>
#include <cstdint>

class ProgressBar {
public:
    // total: input frames, or -1 when unknown.
    ProgressBar(std::int64_t totalFrames, int sampleRate, bool wanted = true);
    ~ProgressBar();  // clears the line
    void update(std::int64_t inputFrames, std::int64_t tailFrames);

private:
    std::int64_t total;
    int rate;
    bool enabled;
    bool drawn = false;
    std::chrono::steady_clock::time_point started, lastDraw;
};
