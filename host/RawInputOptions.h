// SPDX-License-Identifier: ISC
// -t raw -r RATE -c CH -e ENC -b BITS, as sox takes them: what headerless
// inputs hold. Pure function; main thread only like the rest of the command
// line (kelvorn is single-threaded apart from its crash guard).
#pragma once

#include <string>

#include "AudioFileReader.h"

// Throws UsageError for a type other than raw, a missing or unknown value.
RawInput parseRawInput(const std::string& type, const std::string& rate, const std::string& channels,
                       const std::string& encoding, const std::string& bits);
