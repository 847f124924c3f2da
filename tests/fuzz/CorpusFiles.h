// SPDX-License-Identifier: ISC
// The fuzzer's kept sessions as files, for the replay tests of both formats.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace corpus {

// What the fuzzer grew is named by the 40 hex digits of its hash; the
// hand-made seeds have names that say what they are for.
inline bool isGrown(const std::string& name) {
    return name.size() == 40 && std::all_of(name.begin(), name.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// The session files of a folder, sorted; emulated builds (which define
// KELVORN_REPLAY_HAND_MADE_ONLY) take the hand-made seeds only.
inline std::vector<std::filesystem::path> sessionsIn(const char* folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || name[0] == '.') continue;
#ifdef KELVORN_REPLAY_HAND_MADE_ONLY
        if (isGrown(name)) continue;
#endif
        files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

inline std::vector<std::uint8_t> bytesOf(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

}  // namespace corpus
