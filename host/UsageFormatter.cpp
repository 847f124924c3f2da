// SPDX-License-Identifier: ISC
#include "UsageFormatter.h"

#include <map>

std::string UsageFormatter::make_usage(const CLI::App* app, std::string name) const {
    // Keyed by the subcommand's own name only, so any subcommand called save, show or list gets
    // that line.
    static const std::map<std::string, std::string> lines = {
        {"render", "kelvorn render [IN] OUT [options]\n       kelvorn render IN... -o FOLDER [options]\n"
                   "       kelvorn render [IN] -n [options]\n"
                   "       (IN or OUT '-': standard input or output)"},
        {"info", "kelvorn info [options]"},
        {"save", "kelvorn preset save [options] FILE.fxp"},
        {"save-bank", "kelvorn preset save-bank [options] FILE.fxb"},
        {"show", "kelvorn preset show [options] FILE"},
        {"preset", "kelvorn preset save|save-bank|show ..."},
        {"list", "kelvorn list [FOLDER...] [--json]"},
    };
    const auto it = lines.find(app->get_name());
    // Commands not in the table get CLI11's own usage line.
    if (it == lines.end()) return CLI::Formatter::make_usage(app, std::move(name));
    // The text replaces CLI11's usage line whole, with its own prefix and a closing newline.
    return "Usage: " + it->second + "\n";
}

// A flag's value when given alone ("--norm{0}") is no part of its name.
std::string UsageFormatter::make_option_name(const CLI::Option* opt, bool positional) const {
    const std::string name = CLI::Formatter::make_option_name(opt, positional);
    // When the name has no '{', find gives npos and the whole name is kept.
    return name.substr(0, name.find('{'));
}
