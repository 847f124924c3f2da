// SPDX-License-Identifier: ISC
// The text a parameter's value shows, as the effect writes it: at most
// kParameterTextLength characters, held by value. Any thread.
#pragma once

#include <array>
#include <cstring>
#include <string_view>

#include "KelvornConstants.h"

namespace kelvorn {

struct ParameterText {
    // Room for the text and its terminator, for the writers that terminate.
    std::array<char, kParameterTextLength + 1> chars{};

    std::string_view view() const { return {chars.data(), strnlen(chars.data(), kParameterTextLength)}; }
};

}  // namespace kelvorn
