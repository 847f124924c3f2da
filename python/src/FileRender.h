// SPDX-License-Identifier: ISC
// One audio file through a fresh effect into another, by the rules of
// `kelvorn render` and with its own parts (host/): libsndfile's reading
// (mono fed to both inputs), the output format chosen from the name or
// asked for, program first and then the settings at the file's rate, blocks
// of 512 frames, the tail until quiet (or of a fixed length), the gain,
// rounding with the same TPDF dither, and the output put into place only
// when complete; --norm's two renders. The same options give the same file
// as the command.
// Throws HostError (unreadable input, unwritable output, a format that
// cannot hold the audio) and std::invalid_argument (a setting).
// Any thread: each call owns its effect and files, and calls on several
// threads take turns where the command's writer keeps process-wide state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct FileSetting {
    int index = 0;
    bool isText = false;
    double number = 0.0;  // in the LV2 unit (SettingValue.h)
    std::string text;     // as the command's --set reads it
};

struct FileRenderOptions {
    std::optional<int> program;
    std::vector<FileSetting> settings;
    std::optional<std::string> format;  // a --format name, e.g. "wav16"
    std::optional<double> tailSeconds;  // none: until quiet
    bool dither = true;
    double gainDb = 0.0;
    // The peak level asked for (--norm): a first render into nothing finds
    // the peak, the second is scaled to this level (integer outputs keep
    // two steps of room for rounding and dither). Replaces gainDb.
    std::optional<double> normDb;
};

struct FileRenderResult {
    int channels = 0;
    int sampleRate = 0;
    std::int64_t frames = 0;      // written, tail included
    std::int64_t tailFrames = 0;
    float peak = 0.0f;
    std::int64_t clippedSamples = 0;
    std::string format;           // libsndfile's description
    std::vector<std::string> warnings;
};

FileRenderResult renderAudioFile(const std::string& input, const std::string& output, const FileRenderOptions& options);
