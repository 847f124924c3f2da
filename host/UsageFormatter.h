// SPDX-License-Identifier: ISC
// kelvorn's help in the words of the README rather than the parser's option
// names: the usage lines of each command, and flags whose value is optional
// shown without the parser's default. Main thread only (kelvorn is
// single-threaded apart from its crash guard).
#pragma once

#include <CLI/CLI.hpp>

#include <string>

class UsageFormatter : public CLI::Formatter {
public:
    std::string make_usage(const CLI::App* app, std::string name) const override;
    std::string make_option_name(const CLI::Option* opt, bool positional) const override;
};
