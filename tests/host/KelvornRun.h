// SPDX-License-Identifier: ISC
// Test support for driving the built `kelvorn` command end to end: run it in
// a child process and collect its exit status, output and peak memory, and
// read and write the audio files it works on.
#pragma once

#include <nlohmann/json.hpp>
#include <sndfile.h>

#include <string>
#include <vector>

using Json = nlohmann::ordered_json;

// What kelvorn printed with --json, parsed (keys in the order printed); a
// discarded value when the text is not JSON.
Json parseJson(const std::string& text);
// An object's keys in their order.
std::vector<std::string> keysOf(const Json& object);

struct KelvornRun {
    int status = -1;  // exit status, or 128 + signal
    std::string out, err;
    long maxRssKb = 0;  // the child's peak resident memory
    int errLines() const;
};

// How to run it beyond the arguments.
struct RunOptions {
    std::string executable;           // a copy of kelvorn to run instead of the built one
    std::string cwd;                  // the folder to run in, if not this one
    std::string stdinPath = "/dev/null";  // what standard input reads
    std::vector<std::string> env;     // NAME=VALUE to add to (or replace in) the environment
    long fileSizeLimit = 0;           // RLIMIT_FSIZE in bytes, 0 for none: writes beyond fail
    int signalAfterMs = 0;            // send `signal` this long after the start
    int signal = 0;
};

// Runs the built kelvorn with these arguments (no shell involved), in the
// folder `cwd` if one is given.
KelvornRun runKelvorn(const std::vector<std::string>& args, const std::string& cwd = "");
KelvornRun runKelvorn(const std::vector<std::string>& args, const RunOptions& options);

// The bytes of a file.
std::string fileBytes(const std::string& path);

struct AudioData {
    SF_INFO info{};
    std::vector<float> samples;  // interleaved
    float at(long frame, int channel) const { return samples[frame * info.channels + channel]; }
    long frames() const { return static_cast<long>(info.frames); }
};

void writeAudio(const std::string& path, int format, int channels, int rate, const std::vector<float>& interleaved);
AudioData readAudio(const std::string& path);

// A fresh empty folder for one test, removed with everything in it.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    std::vector<std::string> entries() const;
    static std::vector<std::string> listing(const std::string& folder);  // the names in a folder, sorted
    std::string path;
};

// A test signal: frames of a slow sine per channel (each channel shifted),
// interleaved, at the given level.
std::vector<float> testTone(long frames, int channels, float scale);

// Paths set by the build.
std::string kelvornExe();
std::string fakeModule(const std::string& name);  // "Gain", "Echo", "Drone", "Crash", ... (see FakeModules.cpp)
