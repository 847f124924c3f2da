// SPDX-License-Identifier: ISC
#include "CommandLine.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iostream>

#include "DefaultModulePath.h"
#include "HostError.h"
#include "ModuleList.h"
#include "OutputFile.h"
#include "RenderJob.h"

const char* const kSettingHelp =
    "NAME=VALUE: set a parameter, normalized 0..1 or, for Kelvorn, with a unit (W1Gain=-6dB, W1Delay=500ms, "
    "Angle=-30deg, W1Pitch=1.4x or +7st or -1200c, W2Enable=on), or NUMBER=VALUE as info lists them; repeatable";

// Returning the status lets a caller end with `return fail(...)`; only one newline is added, so
// the message should be a single line.
int fail(const std::string& message, int status) {
    std::cerr << "kelvorn: error: " << message << "\n";
    return status;
}

void warn(const std::string& message) { std::cerr << "kelvorn: warning: " << message << "\n"; }

// Only plain decimal digits are accepted, at most seven of them, so strtol cannot overflow, and
// signs, spaces or suffixes leave n at 0 and are rejected: "0512" gives 512, while "+5" or "512k"
// throws.
int parseBlock(const std::string& text) {
    const bool digits = !text.empty() && text.size() < 8 && text.find_first_not_of("0123456789") == std::string::npos;
    const long n = digits ? std::strtol(text.c_str(), nullptr, 10) : 0;
    if (n < 1 || n > kMaxBlockSize)
        throw UsageError("--block wants a whole number of frames from 1 to " + std::to_string(kMaxBlockSize) + ", got '" +
                         text + "'");
    return static_cast<int>(n);
}

double parseNumber(const std::string& option, const std::string& text, double lowest, double highest,
                   const std::string& what) {
    char* end = nullptr;
    errno = 0;
    // Empty text skips strtod, so end is never read unset. A trailing unit such as "1.5s" leaves
    // end on 's', out-of-range input sets ERANGE, and isfinite turns away "inf" and "nan", which
    // strtod accepts.
    const double v = text.empty() ? NAN : std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(v) || v < lowest || v > highest)
        throw UsageError(option + " wants " + what + ", got '" + text + "'");
    return v;
}

double parseDecibels(const std::string& option, std::string text, double limit) {
    // A suffix is cut only after at least one character, so "-6dB" becomes "-6" while a bare "dB"
    // stays and fails; "DB" is left for parseNumber to reject.
    if (text.size() > 2 && (text.substr(text.size() - 2) == "dB" || text.substr(text.size() - 2) == "db"))
        text.resize(text.size() - 2);
    return parseNumber(option, text, -limit, limit, "decibels from " + std::to_string(static_cast<int>(-limit)) + " to +" +
                                                       std::to_string(static_cast<int>(limit)));
}

std::string parseErrorText(const CLI::ParseError& e, const CLI::App& app) {
    std::string message = e.what();
    // Newlines are flattened so the complaint fits fail()'s one line.
    for (char& c : message)
        if (c == '\n') c = ' ';
    std::string command = "kelvorn";
    // Follows the first parsed subcommand at each level down to the deepest, so an error inside
    // render names "kelvorn render".
    for (const CLI::App* at = &app; at;) {
        const auto parsed = at->get_subcommands();
        at = parsed.empty() ? nullptr : parsed.front();
        if (at) command += " " + at->get_name();
    }
    return message + " (" + command + " --help shows the usage)";
}

std::string modulePathFor(const std::string& plugin) {
    return plugin.empty() ? defaultModulePath() : findPluginModule(plugin);
}

std::ostream& savedMessages(const std::string& path) {
    // Data going to standard output must not be mixed with text, so the report goes to stderr in
    // that case.
    return resolveOutputTarget(path).toStdout() ? std::cerr : std::cout;
}

std::string shownName(const std::string& path) { return path == "-" ? "standard output" : path; }
