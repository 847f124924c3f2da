// SPDX-License-Identifier: ISC
// Writes the LV2 bundle's description from the effect's tables, at build
// time, so that the description and the effect cannot drift apart:
//   kelvorn_lv2_describe BUNDLE_DIR BINARY_NAME TABLE_SH
// writes BUNDLE_DIR/manifest.ttl, Kelvorn.ttl (the plug-in and its ports)
// and presets.ttl (programs 0 to 4), and TABLE_SH, the same facts as shell
// variables for the host checks. Exit status 1 when a file cannot be written.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "KelvornConstants.h"
#include "Lv2Identity.h"
#include "ProductIdentity.h"
#include "Lv2Ports.h"
#include "ParameterTable.h"
#include "ProgramTable.h"

namespace {

using namespace kelvorn;

const char* const kPrefixes =
    "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix lv2:  <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n\n";

const char* const kGenerated = "# Generated at build time from the effect's tables by lv2/DescribePlugin.cpp.\n";

// A float as a decimal literal that reads back as the same float (nine
// significant digits) and is always a decimal or double literal.
std::string number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    std::string s = text;
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

// A length in samples as seconds at a rate, to two significant digits.
std::string seconds(std::int32_t samples, int rate) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2g", static_cast<double>(samples) / rate);
    return text;
}

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string uri(const std::string& text) { return "<" + text + ">"; }
std::string presetUri(std::int32_t program) { return uri(kLv2PresetPrefix + std::to_string(program)); }

std::string manifest(const std::string& binary) {
    std::ostringstream out;
    out << kPrefixes << kGenerated << "\n";
    out << uri(kLv2Uri) << "\n    a lv2:Plugin ;\n    lv2:binary " << uri(binary)
        << " ;\n    rdfs:seeAlso <Kelvorn.ttl> .\n";
    for (std::int32_t p = 0; p < kNumNamedPrograms; ++p)
        out << "\n" << presetUri(p) << "\n    a pset:Preset ;\n    lv2:appliesTo " << uri(kLv2Uri)
            << " ;\n    rdfs:seeAlso <presets.ttl> .\n";
    return out.str();
}

std::string plugin() {
    std::ostringstream out;
    out << kPrefixes << kGenerated << "\n";
    out << uri(kLv2Uri) << "\n"
        << "    a lv2:Plugin , lv2:DelayPlugin , doap:Project ;\n"
        << "    doap:name " << quoted(kEffectName) << " ;\n"
        << "    doap:maintainer [ foaf:name " << quoted(kVendorName) << " ] ;\n"
        << "    lv2:minorVersion " << KELVORN_VERSION_MINOR << " ;\n"
        << "    lv2:microVersion " << KELVORN_VERSION_PATCH << " ;\n"
        << "    rdfs:comment " << quoted(
               "Two walls reflect the left input: wall 1 returns it after its delay, scaled by its gain and "
               "optionally pitch-shifted; with wall 2 on, the sound travels back and forth between the walls. "
               "Each reflection is placed in the stereo field by one angle and mixed with the dry input. "
               "The delays are fixed in samples at every sample rate: 0 to " + std::to_string(kMaxPieceLength) +
               " samples (" + seconds(kMaxPieceLength, 44100) + " s at 44.1 kHz, " + seconds(kMaxPieceLength, 96000) +
               " s at 96 kHz). Every control runs from 0 to 1.")
        << " ;\n"
        << "    lv2:optionalFeature lv2:hardRTCapable ;\n"
        << "    lv2:port";
    for (std::uint32_t port = 0; port < lv2port::kCount; ++port) {
        out << (port == 0 ? " [\n" : " , [\n");
        if (port < lv2port::kFirstControl) {
            const lv2port::AudioPort& audio = lv2port::kAudio[port];
            out << "        a lv2:" << (audio.output ? "OutputPort" : "InputPort") << " , lv2:AudioPort ;\n"
                << "        lv2:index " << port << " ;\n"
                << "        lv2:symbol " << quoted(audio.symbol) << " ;\n"
                << "        lv2:name " << quoted(audio.name) << "\n    ]";
        } else {
            const ParameterInfo& parameter = kParameters[port - lv2port::kFirstControl];
            out << "        a lv2:InputPort , lv2:ControlPort ;\n"
                << "        lv2:index " << port << " ;\n"
                << "        lv2:symbol " << quoted(parameter.name) << " ;\n"
                << "        lv2:name " << quoted(parameter.name) << " ;\n"
                << "        lv2:default " << number(parameter.defaultValue) << " ;\n"
                << "        lv2:minimum 0.0 ;\n        lv2:maximum 1.0";
            if (parameter.display == ParameterDisplay::Switch) out << " ;\n        lv2:portProperty lv2:toggled";
            out << "\n    ]";
        }
    }
    out << " .\n";
    return out.str();
}

std::string presets() {
    std::ostringstream out;
    out << kPrefixes << kGenerated;
    for (std::int32_t p = 0; p < kNumNamedPrograms; ++p) {
        out << "\n" << presetUri(p) << "\n    a pset:Preset ;\n    lv2:appliesTo " << uri(kLv2Uri) << " ;\n"
            << "    rdfs:label " << quoted(kNamedPrograms[p].name) << " ;\n    lv2:port";
        for (std::int32_t i = 0; i < kNumParams; ++i)
            out << (i == 0 ? " [\n" : " , [\n") << "        lv2:symbol " << quoted(kParameters[i].name)
                << " ;\n        pset:value " << number(kNamedPrograms[p].values[i]) << "\n    ]";
        out << " .\n";
    }
    return out.str();
}

// The facts the host checks compare against, as bash variables.
std::string shellTable() {
    std::ostringstream out;
    out << "# Generated at build time from the effect's tables by lv2/DescribePlugin.cpp (sourced by bash).\n";
    out << "kName=" << quoted(kEffectName) << "\n";
    out << "kVendor=" << quoted(kVendorName) << "\n";
    out << "kUniqueId=" << kUniqueId << "\n";
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08x", static_cast<unsigned>(kUniqueId));
    out << "kUniqueIdHex=" << hex << "\n";
    out << "kVendorVersion=" << kVendorVersion << "\n";
    out << "kCapacity=" << kCapacity << "\n";
    out << "kLv2Uri=" << quoted(kLv2Uri) << "\n";
    out << "kLv2PresetPrefix=" << quoted(kLv2PresetPrefix) << "\n";
    out << "kParamNames=(";
    for (std::int32_t i = 0; i < kNumParams; ++i) out << (i ? " " : "") << kParameters[i].name;
    out << ")\n";
    out << "kProgramNames=(";
    for (std::int32_t p = 0; p < kNumPrograms; ++p)
        out << (p ? " " : "")
            << quoted(p < kNumNamedPrograms ? std::string(kNamedPrograms[p].name)
                                            : std::string(kExtraProgramPrefix) + " " +
                                                  std::to_string(p - kNumNamedPrograms + 1));
    out << ")\n";
    out << "# kProgramValues[P]: the nine values of named program P, in parameter order.\n";
    out << "kProgramValues=(";
    for (std::int32_t p = 0; p < kNumNamedPrograms; ++p) {
        out << (p ? " \"" : "\"");
        for (std::int32_t i = 0; i < kNumParams; ++i) out << (i ? " " : "") << number(kNamedPrograms[p].values[i]);
        out << "\"";
    }
    out << ")\n";
    return out.str();
}

bool writeFile(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    if (!file) std::cerr << "kelvorn_lv2_describe: cannot write " << path << "\n";
    return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: kelvorn_lv2_describe BUNDLE_DIR BINARY_NAME TABLE_SH\n";
        return 2;
    }
    const std::string bundle = argv[1];
    const bool ok = writeFile(bundle + "/manifest.ttl", manifest(argv[2])) &&
                    writeFile(bundle + "/Kelvorn.ttl", plugin()) && writeFile(bundle + "/presets.ttl", presets()) &&
                    writeFile(argv[3], shellTable());
    return ok ? 0 : 1;
}
