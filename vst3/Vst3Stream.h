// SPDX-License-Identifier: ISC
// The effect's saved settings (SavedState.h) through a host's stream: the
// exact bytes, read and written whole. The host's main thread.
#pragma once

#include <optional>

#include "SavedState.h"
#include "travesty/bstream.h"

namespace kelvorn::vst3 {

// The settings the stream holds from its position, or nothing when it ends
// early, fails, holds no saved state of this layout or a value outside 0..1.
std::optional<SavedSettings> readSettingsFrom(v3_bstream** stream);
// Writes the settings' bytes; false when the stream takes fewer.
bool writeSettingsTo(v3_bstream** stream, const SavedSettings& settings);

}  // namespace kelvorn::vst3
