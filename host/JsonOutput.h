// SPDX-License-Identifier: ISC
// The JSON kelvorn writes for scripts (--json): objects keep their keys in
// the order they are set, numbers carry the digits the text output shows,
// and a number JSON cannot hold (an infinity, NaN) is null. Pure functions;
// any thread.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

using Json = nlohmann::ordered_json;

// `v` rounded to what `format` prints ("%.6g": six significant digits,
// "%.2f": two decimals), or null when it is not finite.
Json jsonNumber(double v, const char* format = "%.6g");

// One line, without a line break; bytes that are not UTF-8 become U+FFFD.
std::string jsonText(const Json& json);
