// SPDX-License-Identifier: ISC
#include "JsonOutput.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

// Prints the value with `format` and parses that text back, so the stored number holds only the
// printed digits: 0.1234567 with "%.6g" becomes 0.123457.
Json jsonNumber(double v, const char* format) {
    if (!std::isfinite(v)) return nullptr;
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return std::strtod(text, nullptr);
}

std::string jsonText(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }
