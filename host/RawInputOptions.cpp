// SPDX-License-Identifier: ISC
#include "RawInputOptions.h"

#include <sndfile.h>

#include <cmath>
#include <map>

#include "CommandLine.h"
#include "HostError.h"

RawInput parseRawInput(const std::string& type, const std::string& rate, const std::string& channels,
                       const std::string& encoding, const std::string& bits) {
    // An empty type and any type but raw are refused, each with its own message.
    if (type != "raw")
        throw UsageError(type.empty() ? "-r, -c, -e and -b describe a raw input: give -t raw as well"
                                      : "-t takes only raw (kelvorn tells other types from the file), got '" + type + "'");
    if (rate.empty() || channels.empty() || encoding.empty() || bits.empty())
        throw UsageError("-t raw needs -r RATE, -c CHANNELS, -e ENCODING and -b BITS");
    RawInput raw;
    const double hz = parseNumber("-r", rate, 1, 768000, "a whole sample rate in Hz from 1 to 768000");
    // The floor comparison refuses a fractional rate such as 44100.5.
    if (hz != std::floor(hz)) throw UsageError("-r wants a whole sample rate in Hz from 1 to 768000, got '" + rate + "'");
    raw.sampleRate = static_cast<int>(hz);
    // Compared as text, so only the exact strings 1 and 2 pass; 01 or 2.0 are refused.
    if (channels != "1" && channels != "2") throw UsageError("-c wants 1 or 2 channels, got '" + channels + "'");
    raw.channels = channels == "1" ? 1 : 2;
    // Keyed by the (encoding, bits) text pair, giving the libsndfile subtype for each pair that
    // can be read.
    const std::map<std::pair<std::string, std::string>, int> subtypes = {
        {{"float", "32"}, SF_FORMAT_FLOAT},          {{"float", "64"}, SF_FORMAT_DOUBLE},
        {{"signed-integer", "8"}, SF_FORMAT_PCM_S8}, {{"signed-integer", "16"}, SF_FORMAT_PCM_16},
        {{"signed-integer", "24"}, SF_FORMAT_PCM_24}, {{"signed-integer", "32"}, SF_FORMAT_PCM_32},
        {{"unsigned-integer", "8"}, SF_FORMAT_PCM_U8},
    };
    // The short names signed and unsigned are mapped to the full ones before the lookup. So -e
    // signed -b 24 finds SF_FORMAT_PCM_24, while unsigned-integer 16 has no entry and is refused.
    const std::string e = encoding == "signed" ? "signed-integer" : encoding == "unsigned" ? "unsigned-integer" : encoding;
    const auto it = subtypes.find({e, bits});
    if (it == subtypes.end())
        throw UsageError("-e " + encoding + " -b " + bits + " is no raw encoding kelvorn reads (float 32 or 64, "
                         "signed-integer 8 to 32, unsigned-integer 8)");
    raw.subtype = it->second;
    return raw;
}
