// SPDX-License-Identifier: ISC
// Writes the LV2 bundle's description from the effect's tables, at build
// time, so that the description and the effect cannot drift apart:
//   kelvorn_lv2_describe BUNDLE_DIR BINARY_NAME
// writes BUNDLE_DIR/manifest.ttl, Kelvorn.ttl (the plug-in and its ports)
// and presets.ttl (programs 0 to 4). Exit status 1 when a file cannot be
// written.
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <sstream>
#include <string>

#include "DisplayUnits.h"
#include "KelvornConstants.h"
#include "KelvornVersion.h"
#include "ParameterMapping.h"
#include "Lv2Identity.h"
#include "ProductIdentity.h"
#include "Lv2Ports.h"
#include "Lv2Text.h"
#include "ParameterTable.h"
#include "ProgramTable.h"

namespace {

using namespace kelvorn;
using namespace kelvorn::lv2text;

// The Turtle prefixes that all three generated files begin with. Every vocabulary the files use
// (doap, foaf, lv2, pg, pset, rdf, rdfs, units) is declared here, so a term from any other
// vocabulary needs its prefix added here first.
const char* const kPrefixes =
    "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix pg:    <http://lv2plug.in/ns/ext/port-groups#> .\n"
    "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n\n";

// A Turtle comment that follows the prefixes in each of the three files, so a reader of the bundle
// knows the files come from this generator and are not edited by hand.
const char* const kGenerated = "# Generated at build time from the effect's tables by lv2/DescribePlugin.cpp.\n";

// The lowest rate the delay readouts' range allows for.
constexpr float kLowestReadoutRate = 22050.0f;

// A number as people write it, to `digits` significant digits.
std::string rounded(double value, int digits = 3) {
    char text[32];
    // %g drops trailing zeros and switches to exponent form for very large or small values. With
    // three digits, 0.123456 becomes "0.123", 2.0 becomes "2" and 12345 becomes "1.23e+04".
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    return text;
}

// A length in samples as seconds at a rate, to two significant digits.
std::string seconds(std::int32_t samples, int rate) { return rounded(static_cast<double>(samples) / rate, 2); }

// Angle brackets make the text a Turtle IRI reference; the text is inserted as it stands, with
// nothing escaped.
std::string uri(const std::string& text) { return "<" + text + ">"; }
// Program 3, for example, becomes kLv2PresetPrefix followed by "3". manifest() and presets() both
// build preset URIs here, so the two files name the same subjects.
std::string presetUri(std::int32_t program) { return uri(kLv2PresetPrefix + std::to_string(program)); }

// ---- Port groups ----

struct PortGroup {
    // The last part of the group's URI, and also its lv2:symbol.
    const char* symbol;
    // Written as the group's lv2:name.
    const char* label;
    // The rdf types written after "a", already in Turtle list form with commas.
    const char* types;
};
// The wall groups take their symbol and name from the parameter table's group info, so renaming a
// wall there renames its port group too. Group::None gives three empty strings; groups() never
// asks for it.
PortGroup portGroup(lv2port::Group group) {
    const GroupInfo& wall1 = groupInfo(ParameterGroup::Wall1);
    const GroupInfo& wall2 = groupInfo(ParameterGroup::Wall2);
    switch (group) {
        case lv2port::Group::StereoIn: return {"in", "Input", "pg:InputGroup , pg:StereoGroup"};
        case lv2port::Group::StereoOut: return {"out", "Output", "pg:OutputGroup , pg:StereoGroup"};
        case lv2port::Group::Wall1: return {wall1.symbol, wall1.name, "pg:Group"};
        case lv2port::Group::Wall2: return {wall2.symbol, wall2.name, "pg:Group"};
        case lv2port::Group::None: break;
    }
    return {"", "", ""};
}
// For example, StereoIn gives kLv2GroupPrefix followed by "in". The group definitions, every
// port's pg:group and pg:mainInput/pg:mainOutput all build the URI here, so the references match
// the definitions.
std::string groupUri(lv2port::Group group) { return uri(std::string(kLv2GroupPrefix) + portGroup(group).symbol); }

std::string groups() {
    std::ostringstream out;
    // Every group a port can refer to must appear in this list; otherwise a port's pg:group names
    // a subject that the file never defines.
    for (auto group : {lv2port::Group::StereoIn, lv2port::Group::StereoOut, lv2port::Group::Wall1,
                       lv2port::Group::Wall2}) {
        const PortGroup info = portGroup(group);
        out << "\n" << groupUri(group) << "\n    a " << info.types << " ;\n    lv2:symbol " << quoted(info.symbol)
            << " ;\n    lv2:name " << quoted(info.label) << " .\n";
    }
    return out.str();
}

// ---- What each control says ----

std::string wallOf(std::int32_t index) {
    // Any index other than the three wall 1 parameters counts as wall 2. comment() only puts the
    // result into the texts of wall controls, and the readouts pass kW1Delay or kW2Delay.
    return (index == kW1Delay || index == kW1Gain || index == kW1Pitch) ? "wall 1" : "wall 2";
}
std::string capitalised(std::string text) {
    // Shifts the first character from the lowercase to the uppercase range, so "wall 1" becomes
    // "Wall 1", the only form callers pass.
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

// The text is chosen by display unit, not by index: every control of one unit gets the same
// comment apart from which wall it names. A unit missing from the switch gives an empty
// rdfs:comment.
std::string comment(std::int32_t index) {
    const std::string wall = wallOf(index);
    switch (displayUnit(index)) {
        case DisplayUnit::Coefficient:
            return "How much of the untouched input is heard, as a factor: 1 is the input at full level, 0 leaves "
                   "only the reflections.";
        case DisplayUnit::Position:
            return "Where the reflections sit: 0 puts wall 1 hard left and wall 2 hard right, 0.5 both in the "
                   "centre, 1 wall 1 hard right and wall 2 hard left. Anything from " +
                   rounded(kCentreBandLow) + " to " + rounded(kCentreBandHigh) + " (within " +
                   rounded((1.0 - 2.0 * kCentreBandLow) * 90.0) + " degrees of the centre) is the centre.";
        case DisplayUnit::Samples:
            // The seconds are kMaxDelaySamples divided by the rate, to two digits: 88200 samples
            // would read "2" at 44.1 kHz.
            return "How long " + wall + " takes to return the sound, in samples: 0 to " +
                   std::to_string(kMaxDelaySamples) + ", the same number of samples at every sample rate (" +
                   seconds(kMaxDelaySamples, 44100) + " s at 44.1 kHz, " + seconds(kMaxDelaySamples, 96000) +
                   " s at 96 kHz; the delay time readout shows it in ms). With its pitch shifted, the "
                   "reflection arrives about " + std::to_string(kPitchFrameSize) +
                   " samples later still: the pitch stage works on frames of that length.";
        case DisplayUnit::GainFactor:
            // The band bounds are the band's normalized ends doubled, because this text has the
            // gain factor running from 0 to 2 over the control's range.
            return capitalised(wall) + "'s level as a factor: 0 silent, 1 as loud as what reaches it, 2 twice "
                   "as loud. Anything from " + rounded(2.0 * kCentreBandLow) + " to " +
                   rounded(2.0 * kCentreBandHigh) + " is exactly 1.";
        case DisplayUnit::PitchFactor:
            // Maps a normalized end x to the factor 0.5 + 1.5 * x, so 0 gives 0.5 and 1 gives 2. A
            // bound of 1/3 would give exactly 1.
            return capitalised(wall) + "'s pitch as a frequency factor: 0.5 an octave down, 1 unshifted, 2 an "
                   "octave up. Anything from " + rounded(kPitchUnityLow * 1.5 + 0.5) + " to " +
                   rounded(kPitchUnityHigh * 1.5 + 0.5) + " is unshifted. A shifted reflection arrives about " +
                   std::to_string(kPitchFrameSize) + " samples after its delay.";
        case DisplayUnit::Toggle:
            return "Wall 2 faces wall 1: on, wall 1's reflection travels on to wall 2 and back, again and again. "
                   "Switched on, it starts empty.";
    }
    return "";
}

// Marks on a control's scale.
std::string scalePoints(std::int32_t index) {
    struct Point {
        float value;
        const char* label;
    };
    auto write = [](std::initializer_list<Point> points) {
        std::ostringstream out;
        for (const Point& p : points)
            out << " ;\n        lv2:scalePoint [ rdfs:label " << quoted(p.label) << " ; rdf:value " << number(p.value)
                << " ]";
        return out.str();
    };
    switch (displayUnit(index)) {
        case DisplayUnit::Position:
            return write({{0.0f, "Wall 1 hard left"}, {0.5f, "Centre"}, {1.0f, "Wall 1 hard right"}});
        case DisplayUnit::PitchFactor:
            return write({{0.5f, "Octave down"}, {1.0f, "Unshifted"}, {2.0f, "Octave up"}});
        default: return "";
    }
}

// Only sample delays are marked as integer and only the toggle as toggled. An empty result means
// controlPort writes no lv2:portProperty line.
std::string portProperty(std::int32_t index) {
    switch (displayUnit(index)) {
        case DisplayUnit::Samples: return "lv2:integer";
        case DisplayUnit::Toggle: return "lv2:toggled";
        default: return "";
    }
}

// ---- The files ----

std::string manifest(const std::string& binary) {
    std::ostringstream out;
    out << kPrefixes << kGenerated << "\n";
    // The binary name is written as given on the command line, so it is resolved relative to the
    // bundle directory. The ports and everything else about the plug-in are left to Kelvorn.ttl.
    out << uri(kLv2Uri) << "\n    a lv2:Plugin ;\n    lv2:binary " << uri(binary)
        << " ;\n    rdfs:seeAlso <Kelvorn.ttl> .\n";
    // presets() loops over the same range, 0 to kNumNamedPrograms - 1, so every preset listed here
    // is defined in presets.ttl.
    for (std::int32_t p = 0; p < kNumNamedPrograms; ++p)
        out << "\n" << presetUri(p) << "\n    a pset:Preset ;\n    lv2:appliesTo " << uri(kLv2Uri)
            << " ;\n    rdfs:seeAlso <presets.ttl> .\n";
    return out.str();
}

std::string audioPort(std::uint32_t port) {
    // The port number is both the kAudio index and the written lv2:index, so this is only valid
    // below kFirstControl. The `left` flag picks pg:left or pg:right.
    const lv2port::AudioPort& audio = lv2port::kAudio[port];
    std::ostringstream out;
    out << "        a lv2:" << (audio.output ? "OutputPort" : "InputPort") << " , lv2:AudioPort ;\n"
        << "        lv2:index " << port << " ;\n"
        << "        lv2:symbol " << quoted(audio.symbol) << " ;\n"
        << "        lv2:name " << quoted(audio.name) << " ;\n"
        << "        pg:group " << groupUri(audio.group) << " ;\n"
        << "        lv2:designation " << (audio.left ? "pg:left" : "pg:right");
    return out.str();
}

std::string controlPort(std::uint32_t port) {
    // Turns the port number into a parameter index: port kFirstControl is parameter 0, the next
    // port is parameter 1, and so on.
    const std::int32_t index = static_cast<std::int32_t>(port - lv2port::kFirstControl);
    const ParameterInfo& control = kParameters[index];
    // The default, minimum and maximum are written in the display unit through displayValue.
    // Lv2Plugin reverses this at run time with normalizedValue, so both sides must use the same
    // DisplayUnits.h conversion.
    const DisplayRange range = displayRange(index);
    std::ostringstream out;
    out << "        a lv2:InputPort , lv2:ControlPort ;\n"
        << "        lv2:index " << port << " ;\n"
        << "        lv2:symbol " << quoted(control.symbol) << " ;\n"
        << "        lv2:name " << quoted(control.title) << " ;\n"
        << "        rdfs:comment " << quoted(comment(index)) << " ;\n"
        << "        lv2:default " << number(displayValue(index, kParameters[index].defaultValue)) << " ;\n"
        << "        lv2:minimum " << number(range.minimum) << " ;\n"
        << "        lv2:maximum " << number(range.maximum);
    if (!unitOf(index).empty()) out << " ;\n        units:unit " << unitOf(index);
    if (!portProperty(index).empty()) out << " ;\n        lv2:portProperty " << portProperty(index);
    // Only parameters that belong to a wall get a pg:group.
    if (control.group != ParameterGroup::None) out << " ;\n        pg:group " << groupUri(lv2port::groupOf(control.group));
    out << scalePoints(index);
    return out.str();
}

std::string readoutPort(std::uint32_t port) {
    // kReadouts is indexed from the first readout port, so port kFirstReadout is kReadouts[0].
    const lv2port::ReadoutPort& readout = lv2port::kReadouts[port - lv2port::kFirstReadout];
    std::ostringstream out;
    out << "        a lv2:OutputPort , lv2:ControlPort ;\n"
        << "        lv2:index " << port << " ;\n"
        << "        lv2:symbol " << quoted(readout.symbol) << " ;\n"
        << "        lv2:name " << quoted(readout.name) << " ;\n"
        << "        rdfs:comment " << quoted(capitalised(wallOf(readout.delayParameter)) +
                                         "'s delay in milliseconds at the current sample rate.") << " ;\n"
        << "        lv2:default 0.0 ;\n"
        << "        lv2:minimum 0.0 ;\n"
        << "        lv2:maximum " << number(samplesToMs(kMaxDelaySamples, kLowestReadoutRate)) << " ;\n"
        << "        units:unit units:ms ;\n"
        << "        pg:group " << groupUri(readout.group);
    return out.str();
}

// The host's bypass: hosts that know the designation show it as their own
// bypass button, and switching it fades instead of cutting.
std::string enabledPort(std::uint32_t port) {
    std::ostringstream out;
    // Fixed text with no parameter behind it: a 0-to-1 toggle, on by default, designated
    // lv2:enabled.
    out << "        a lv2:InputPort , lv2:ControlPort ;\n"
        << "        lv2:index " << port << " ;\n"
        << "        lv2:symbol " << quoted(lv2port::kEnabledSymbol) << " ;\n"
        << "        lv2:name " << quoted(lv2port::kEnabledName) << " ;\n"
        << "        rdfs:comment " << quoted("Off fades the output to the dry input within a few milliseconds and "
                                         "rests the walls; on fades the effect back in, starting afresh.") << " ;\n"
        << "        lv2:designation lv2:enabled ;\n"
        << "        lv2:default 1 ;\n"
        << "        lv2:minimum 0 ;\n"
        << "        lv2:maximum 1 ;\n"
        << "        lv2:portProperty lv2:toggled";
    return out.str();
}

std::string pluginComment() {
    // Built from the same constants as the Samples control comment, so the plug-in text and the
    // delay controls give the same seconds.
    return "Two walls, and you between them. What you play into the left input comes back from wall 1 after "
           "its delay, at the wall's own level and, if you like, at another pitch. Switch wall 2 on and the "
           "sound bounces between the two walls, each round trip passing both; with pitched walls every "
           "bounce climbs or falls. The angle places the walls in the stereo field, and the dry level sets "
           "how much of the untouched input you hear; the right input is heard dry only. Short delays make "
           "rooms and doubling, long ones echoes and loops. Delays are set in samples, up to " +
           std::to_string(kMaxDelaySamples) + " (" + seconds(kMaxDelaySamples, 44100) + " s at 44.1 kHz, " +
           seconds(kMaxDelaySamples, 96000) + " s at 96 kHz); the readouts show them in ms.";
}

std::string plugin() {
    std::ostringstream out;
    out << kPrefixes << kGenerated;
    out << groups() << "\n";
    out << uri(kLv2Uri) << "\n"
        << "    a lv2:Plugin , lv2:DelayPlugin , doap:Project ;\n"
        << "    doap:name " << quoted(kEffectName) << " ;\n"
        << "    doap:license " << uri(kLicenseUri) << " ;\n"
        << "    doap:maintainer [ foaf:name " << quoted(kVendorName) << " ] ;\n"
        << "    lv2:minorVersion " << KELVORN_VERSION_MINOR << " ;\n"
        << "    lv2:microVersion " << KELVORN_VERSION_PATCH << " ;\n"
        << "    rdfs:comment " << quoted(pluginComment()) << " ;\n"
        << "    lv2:optionalFeature lv2:hardRTCapable ;\n"
        << "    pg:mainInput " << groupUri(lv2port::Group::StereoIn) << " ;\n"
        << "    pg:mainOutput " << groupUri(lv2port::Group::StereoOut) << " ;\n"
        << "    lv2:port";
    // Ports are written in index order. The branch ranges follow Lv2Ports.h: audio below
    // kFirstControl, then the parameter controls up to kFirstReadout, then the readouts up to
    // kEnabled, and last the single enabled port.
    for (std::uint32_t port = 0; port < lv2port::kCount; ++port) {
        // The first port opens its list with " [" and each later port is separated from the
        // previous one by " , [".
        out << (port == 0 ? " [\n" : " , [\n");
        if (port < lv2port::kFirstControl) out << audioPort(port);
        else if (port < lv2port::kFirstReadout) out << controlPort(port);
        else if (port < lv2port::kEnabled) out << readoutPort(port);
        else out << enabledPort(port);
        out << "\n    ]";
    }
    // Ends the plug-in's one Turtle statement, which the port list closes.
    out << " .\n";
    return out.str();
}

// Each preset gives every parameter by symbol, in the control's display unit through presetValue.
// The host therefore sets the same values on the control ports that the table holds. The readouts
// and the enabled port are not part of any preset.
std::string presets() {
    std::ostringstream out;
    out << kPrefixes << kGenerated;
    for (std::int32_t p = 0; p < kNumNamedPrograms; ++p) {
        out << "\n" << presetUri(p) << "\n    a pset:Preset ;\n    lv2:appliesTo " << uri(kLv2Uri) << " ;\n"
            << "    rdfs:label " << quoted(kNamedPrograms[p].name) << " ;\n    lv2:port";
        for (std::int32_t i = 0; i < kNumParams; ++i)
            out << (i == 0 ? " [\n" : " , [\n") << "        lv2:symbol " << quoted(kParameters[i].symbol)
                << " ;\n        pset:value " << number(presetValue(p, i)) << "\n    ]";
        out << " .\n";
    }
    return out.str();
}

bool writeFile(const std::string& path, const std::string& text) {
    // trunc replaces an existing file. binary keeps the "\n" line ends as written on every
    // platform.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    // If the file fails to open, the write does nothing and the stream stays failed, so this one
    // check after close covers failures to open, to write and to close.
    if (!file) std::cerr << "kelvorn_lv2_describe: cannot write " << path << "\n";
    return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
    // Wrong usage exits with status 2, which keeps it apart from status 1 for a file that cannot
    // be written.
    if (argc != 3) {
        std::cerr << "usage: kelvorn_lv2_describe BUNDLE_DIR BINARY_NAME\n";
        return 2;
    }
    const std::string bundle = argv[1];
    // && stops at the first file that fails: the files after it are not written, and the files
    // written before it stay in place.
    const bool ok = writeFile(bundle + "/manifest.ttl", manifest(argv[2])) &&
                    writeFile(bundle + "/Kelvorn.ttl", plugin()) && writeFile(bundle + "/presets.ttl", presets());
    return ok ? 0 : 1;
}
