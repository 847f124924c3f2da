// SPDX-License-Identifier: ISC
// What every kelvorn command shares on the command line: the exit statuses,
// the one-line error and warning, the numbers the options take (block size,
// seconds, decibels), the parser's complaint, and which module to load.
// Main thread only (render jobs on other threads report through it).
#pragma once

#include <iosfwd>
#include <string>

namespace CLI {
class App;
class ParseError;
}  // namespace CLI

inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// The help text of --set, the same for every command that takes it.
extern const char* const kSettingHelp;

// Writes "kelvorn: error: MESSAGE" on stderr and returns `status`.
int fail(const std::string& message, int status);
void warn(const std::string& message);

// --block: a whole number of frames from 1 to kMaxBlockSize. Throws UsageError.
int parseBlock(const std::string& text);
// A finite number from lowest to highest; throws UsageError saying
// "OPTION wants WHAT, got 'TEXT'".
double parseNumber(const std::string& option, const std::string& text, double lowest, double highest,
                   const std::string& what);
// Decibels, with or without "dB", within +-limit. Throws UsageError.
double parseDecibels(const std::string& option, std::string text, double limit);

// The parser's complaint in one line, pointing to the help of the command
// that was being parsed.
std::string parseErrorText(const CLI::ParseError& e, const CLI::App& app);

// --plugin's module, or Kelvorn.so beside kelvorn when none is named.
std::string modulePathFor(const std::string& plugin);

// Where the message about a written file goes: stderr when the file itself
// went to standard output.
std::ostream& savedMessages(const std::string& path);
std::string shownName(const std::string& path);
