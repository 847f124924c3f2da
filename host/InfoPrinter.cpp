// SPDX-License-Identifier: ISC
#include "InfoPrinter.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "HostedPlugin.h"
#include "JsonOutput.h"
#include "KelvornParameters.h"

namespace {

std::string category(VstInt32 c) {
    static const char* names[] = {"unknown", "effect", "synth", "analysis", "mastering", "spatializer",
                                  "room effect", "surround", "restoration", "offline process", "shell", "generator"};
    // Indices 0 to 11 name a category; any other value, negative ones included, reads as unknown.
    return c >= 0 && c < 12 ? names[c] : "unknown";
}

std::string padded(const std::string& s, std::size_t width) {
    // Longer text is not cut, so an overlong name pushes the later columns right instead of losing
    // characters.
    return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}

std::string valueText(float v) {
    char value[32];
    // Six significant digits: 0.5 prints as 0.5 and 0.123456789 as 0.123457.
    std::snprintf(value, sizeof value, "%.6g", static_cast<double>(v));
    return value;
}

// The delay in samples of a Kelvorn delay parameter, -1 otherwise.
std::int32_t delaySamples(HostedPlugin& plugin, bool kelvorn, int index) {
    // The delay is asked for only when the plug-in is recognized as Kelvorn; callers print it only
    // when it is 0 or more.
    return kelvorn ? kelvornDelaySamples(index, plugin.getParameter(index)) : -1;
}

}  // namespace

std::string fourChars(int id) {
    std::string s;
    // Bytes go from the most significant down, so 0x41424344 gives "ABCD"; any byte outside
    // printable ASCII makes the whole result empty, and the ID is then shown only as a number.
    for (int shift = 24; shift >= 0; shift -= 8) {
        const unsigned char c = static_cast<unsigned char>((static_cast<std::uint32_t>(id) >> shift) & 0xFF);
        if (c < 32 || c > 126) return "";
        s += static_cast<char>(c);
    }
    return s;
}

void printInfo(HostedPlugin& plugin, const std::string& modulePath, double sampleRate, std::ostream& out) {
    const PluginIdentity id = plugin.identity();
    const AEffect& r = plugin.record();
    const std::string code = fourChars(id.uniqueID);
    out << "Module:         " << modulePath << "\n"
        << "Effect name:    " << id.effectName << "\n"
        << "Vendor:         " << id.vendor << "\n"
        << "Product:        " << id.product << "\n"
        << "Vendor version: " << id.vendorVersion << "\n"
        << "VST version:    " << id.vstVersion << "\n"
        << "Unique ID:      " << (code.empty() ? "" : "'" + code + "' ") << "(" << id.uniqueID << ")\n"
        << "Plug-in version: " << id.version << "\n"
        << "Category:       " << category(id.category) << "\n"
        << "Audio:          " << r.numInputs << " in, " << r.numOutputs << " out\n"
        << "Sample rate:    " << valueText(static_cast<float>(sampleRate)) << " Hz (as told to the plug-in; --rate HZ)\n";

    // The current program is read once before the list; programName may switch programs to read a
    // name, but it switches back.
    const int current = plugin.currentProgram();
    out << "\nPrograms (" << plugin.numPrograms() << "):\n";
    for (int p = 0; p < plugin.numPrograms(); ++p)
        out << (p == current ? " * " : "   ") << padded(std::to_string(p), 3) << " " << plugin.programName(p) << "\n";

    out << "\nParameters (" << plugin.numParams() << ")";
    // A plug-in with no programs gets no program name in the heading.
    if (plugin.numPrograms() > 0) out << " in program " << current << " \"" << plugin.programName(current) << "\"";
    out << ":\n";
    out << "   #   name              value     display       label\n";
    // Checked once rather than for each parameter.
    const bool kelvorn = isKnownKelvorn(plugin);
    for (int i = 0; i < plugin.numParams(); ++i) {
        out << "   " << padded(std::to_string(i), 3) << " " << padded(plugin.paramName(i), 17) << " "
            << padded(valueText(plugin.getParameter(i)), 9) << " " << padded(plugin.paramDisplay(i), 13) << " "
            << plugin.paramLabel(i);
        const std::int32_t samples = delaySamples(plugin, kelvorn, i);
        // The sample count follows the label, and only for a delay parameter.
        if (samples >= 0) out << " (" << samples << " samples)";
        out << "\n";
    }
}

void printInfoJson(HostedPlugin& plugin, const std::string& modulePath, double sampleRate, std::ostream& out) {
    const PluginIdentity id = plugin.identity();
    const AEffect& r = plugin.record();
    // unique_id_text is the four-character code and is empty when any byte is not printable, so
    // readers should fall back to unique_id.
    Json info = {{"module", modulePath},
                 {"effect_name", id.effectName},
                 {"vendor", id.vendor},
                 {"product", id.product},
                 {"vendor_version", id.vendorVersion},
                 {"vst_version", id.vstVersion},
                 {"unique_id", id.uniqueID},
                 {"unique_id_text", fourChars(id.uniqueID)},
                 {"plugin_version", id.version},
                 {"category", category(id.category)},
                 {"inputs", r.numInputs},
                 {"outputs", r.numOutputs},
                 {"sample_rate", jsonNumber(sampleRate)},
                 {"current_program", plugin.currentProgram()},
                 {"programs", Json::array()},
                 {"parameters", Json::array()}};
    // Program names follow their numbers, so an entry's position in the array is its program
    // number.
    for (int p = 0; p < plugin.numPrograms(); ++p) info["programs"].push_back(plugin.programName(p));
    const bool kelvorn = isKnownKelvorn(plugin);
    for (int i = 0; i < plugin.numParams(); ++i) {
        Json parameter = {{"index", i},
                          {"name", plugin.paramName(i)},
                          {"value", jsonNumber(plugin.getParameter(i), "%.9g")},
                          {"display", plugin.paramDisplay(i)},
                          {"label", plugin.paramLabel(i)}};
        const std::int32_t samples = delaySamples(plugin, kelvorn, i);
        // The key appears only for delay parameters, so elsewhere it is absent rather than -1.
        if (samples >= 0) parameter["delay_samples"] = samples;
        info["parameters"].push_back(std::move(parameter));
    }
    // The whole object is rendered at once, then one newline ends the output.
    out << jsonText(info) << "\n";
}
