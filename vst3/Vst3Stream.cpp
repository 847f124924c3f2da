// SPDX-License-Identifier: ISC
#include "Vst3Stream.h"

#include <algorithm>
#include <cstdint>

namespace kelvorn::vst3 {

namespace {

// Whether every value lies within 0..1, the range the host was told (which
// is all the plug-in keeps, so all it saves).
bool withinRange(const SavedSettings& settings) {
    return std::all_of(settings.values.begin(), settings.values.end(), [](float v) { return v >= 0.0f && v <= 1.0f; });
}

}  // namespace

std::optional<SavedSettings> readSettingsFrom(v3_bstream** stream) {
    if (stream == nullptr || *stream == nullptr) return std::nullopt;
    SavedStateBytes bytes{};
    std::int32_t have = 0;
    // a stream may hand over fewer bytes per read than asked for
    while (have < static_cast<std::int32_t>(bytes.size())) {
        std::int32_t got = 0;
        const v3_result result = v3_cpp_obj(stream)->read(stream, bytes.data() + have,
                                                          static_cast<std::int32_t>(bytes.size()) - have, &got);
        if (result != V3_OK || got <= 0) break;
        have += got;
    }
    auto settings = readSettings(bytes.data(), static_cast<std::size_t>(have));
    if (settings && !withinRange(*settings)) return std::nullopt;
    return settings;
}

bool writeSettingsTo(v3_bstream** stream, const SavedSettings& settings) {
    if (stream == nullptr || *stream == nullptr) return false;
    SavedStateBytes bytes = saveSettings(settings);
    std::int32_t done = 0;
    while (done < static_cast<std::int32_t>(bytes.size())) {
        std::int32_t wrote = 0;
        const v3_result result = v3_cpp_obj(stream)->write(stream, bytes.data() + done,
                                                           static_cast<std::int32_t>(bytes.size()) - done, &wrote);
        if (result != V3_OK || wrote <= 0) return false;
        done += wrote;
    }
    return true;
}

}  // namespace kelvorn::vst3
