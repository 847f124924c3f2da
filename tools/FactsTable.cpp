// SPDX-License-Identifier: ISC
// Writes the facts the host checks compare against, as bash variables, from
// the effect's tables and the formats' identities at build time:
//   kelvorn_facts_table TABLE_SH
// (the build folder's kelvorn-table.sh, which hosttests/ and the release
// checks source). Exit status 1 when the file cannot be written.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "ClapIdentity.h"
#include "DisplayUnits.h"
#include "KelvornConstants.h"
#include "KelvornVersion.h"
#include "Lv2Identity.h"
#include "Lv2Ports.h"
#include "Lv2Text.h"
#include "Vst3Identity.h"
#include "ParameterTable.h"
#include "ProductIdentity.h"
#include "ProgramTable.h"

namespace {

using namespace kelvorn;
using namespace kelvorn::lv2text;

// A bash array assignment: name=("a" "b" ...).
template <typename Item>
std::string shellArray(const char* name, std::int32_t count, Item item) {
    // Each element goes through quoted(), whatever item returns, so an element with spaces stays
    // one bash word; elements are joined by single spaces, with none before the first or after the
    // last.
    std::string out = std::string(name) + "=(";
    for (std::int32_t i = 0; i < count; ++i) out += (i ? " " : "") + quoted(item(i));
    return out + ")\n";
}

// The facts the host checks compare against, as bash variables.
std::string shellTable() {
    std::ostringstream out;
    out << "# Generated at build time from the effect's tables by tools/FactsTable.cpp (sourced by bash).\n";
    out << "kName=" << quoted(kEffectName) << "\n";
    out << "kVendor=" << quoted(kVendorName) << "\n";
    // The identifier is written twice: here in decimal as the stream prints it, and below as
    // fixed-width hexadecimal.
    out << "kUniqueId=" << kUniqueId << "\n";
    char hex[16];
    // The cast to unsigned makes %08x receive the type it expects, so a negative identifier prints
    // as its 32-bit pattern (-1 gives 0xffffffff). The 16-byte buffer holds the 10 characters and
    // terminator.
    std::snprintf(hex, sizeof hex, "0x%08x", static_cast<unsigned>(kUniqueId));
    out << "kUniqueIdHex=" << hex << "\n";
    out << "kVendorVersion=" << kVendorVersion << "\n";
    out << "kCapacity=" << kCapacity << "\n";
    out << "kLv2Uri=" << quoted(kLv2Uri) << "\n";
    out << "kLv2PresetPrefix=" << quoted(kLv2PresetPrefix) << "\n";
    // Only the minor and patch numbers form this version, so minor 3 and patch 1 give "3.1".
    out << "kLv2Version=" << quoted(std::to_string(KELVORN_VERSION_MINOR) + "." +
                                     std::to_string(KELVORN_VERSION_PATCH)) << "\n";
    out << "kLv2License=" << quoted(kLicenseUri) << "\n";
    out << "kParamNames=(";
    // Names are written without quoting, so each must already be a single shell word with no
    // spaces or quotes.
    for (std::int32_t i = 0; i < kNumParams; ++i) out << (i ? " " : "") << kParameters[i].name;
    out << ")\n";
    out << "kProgramNames=(";
    // The names come from initialProgramName over kNumPrograms, while the values below cover only
    // kNumNamedPrograms.
    for (std::int32_t p = 0; p < kNumPrograms; ++p)
        out << (p ? " " : "")
            << quoted(initialProgramName(p));
    out << ")\n";
    out << "# kProgramValues[P]: the nine values of named program P, in parameter order.\n";
    out << "kProgramValues=(";
    for (std::int32_t p = 0; p < kNumNamedPrograms; ++p) {
        // All of one program's values go inside one pair of double quotes, so bash holds one array
        // element per program and the reader splits it on spaces.
        out << (p ? " \"" : "\"");
        for (std::int32_t i = 0; i < kNumParams; ++i) out << (i ? " " : "") << number(kNamedPrograms[p].values[i]);
        out << "\"";
    }
    out << ")\n";
    out << "# The LV2 control inputs in port order (one per parameter), then the readouts.\n";
    out << shellArray("kLv2Symbols", kNumParams, [](std::int32_t i) { return kParameters[i].symbol; });
    out << shellArray("kLv2Names", kNumParams, [](std::int32_t i) { return kParameters[i].title; });
    out << shellArray("kLv2Units", kNumParams, [](std::int32_t i) {
        const std::string unit = unitOf(i);
        // Everything up to and including the first colon is dropped, so "a:b" gives "b"; with no
        // colon, find returns npos, npos + 1 wraps to 0 and the whole unit is kept; an empty unit
        // becomes the word none.
        return unit.empty() ? std::string("none") : unit.substr(unit.find(':') + 1);
    });
    out << shellArray("kLv2Minimum", kNumParams, [](std::int32_t i) { return number(displayRange(i).minimum); });
    out << shellArray("kLv2Maximum", kNumParams, [](std::int32_t i) { return number(displayRange(i).maximum); });
    out << shellArray("kLv2Readouts", static_cast<std::int32_t>(lv2port::kNumReadouts),
                      [](std::int32_t r) { return lv2port::kReadouts[r].symbol; });
    out << "# The host's bypass switch, the last port.\n";
    out << "kLv2Enabled=" << quoted(lv2port::kEnabledSymbol) << "\n";
    out << "# The CLAP plug-in's ID and its bypass and program controls' IDs.\n";
    out << "kClapId=" << quoted(kClapId) << "\n";
    out << "kClapBypassId=" << kClapBypassId << "\n";
    out << "kClapProgramId=" << kClapProgramId << "\n";
    out << "# The VST3 class ID as hosts write it (32 hexadecimal digits), and its\n"
        << "# bypass and program controls' IDs.\n";
    std::string classId;
    for (std::uint8_t byte : vst3::kClassId) {
        char two[3];
        // Each byte becomes two uppercase digits in array order (0x0a gives 0A); the
        // three-character buffer holds the two digits and the terminator.
        std::snprintf(two, sizeof two, "%02X", static_cast<unsigned>(byte));
        classId += two;
    }
    out << "kVst3ClassId=" << classId << "\n";
    out << "kVst3BypassId=" << vst3::kBypassId << "\n";
    out << "kVst3ProgramId=" << vst3::kProgramId << "\n";
    out << "# kLv2PresetValues[P]: named program P's values in the LV2 controls' units.\n";
    // One element per named program, each element being that program's values in parameter order,
    // converted by presetValue and separated by spaces.
    out << shellArray("kLv2PresetValues", kNumNamedPrograms, [](std::int32_t p) {
        std::string line;
        for (std::int32_t i = 0; i < kNumParams; ++i) line += (i ? " " : "") + number(presetValue(p, i));
        return line;
    });
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    // A wrong argument count exits with 2, which is kept apart from the write failure status 1.
    if (argc != 2) {
        std::cerr << "usage: kelvorn_facts_table TABLE_SH\n";
        return 2;
    }
    // Binary mode keeps every "\n" as written, so no carriage returns reach bash on platforms that
    // translate text streams; trunc replaces any earlier table.
    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    file << shellTable();
    file.close();
    // The check comes after close so that a failed open, a failed write and a failed final flush
    // all show in the stream state and give status 1.
    if (!file) {
        std::cerr << "kelvorn_facts_table: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
