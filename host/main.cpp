// SPDX-License-Identifier: ISC
// kelvorn: renders audio files through a VST 2.4 plug-in, describes
// plug-ins, reads and writes their preset files, and lists the modules
// installed, from the command line. Every failure is one line on stderr and
// a non-zero exit status: 1 for a failed job, 2 for a malformed command
// line (an unknown parameter or program included), 70 when the plug-in
// crashed, 128 + the signal when interrupted (130 for Ctrl-C, 143 for
// SIGTERM); --help lists them. Each command is a class of its own; main
// parses, runs the one chosen and turns what it threw into the status.
#include <CLI/CLI.hpp>
#include <csignal>

#include <cerrno>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "CrashGuard.h"
#include "HostError.h"
#include "InfoCommand.h"
#include "ListCommand.h"
#include "PresetCommand.h"
#include "RenderCommand.h"
#include "UsageFormatter.h"
#include "VersionText.h"

namespace {

// A first word that names no command, or an option that kelvorn itself does
// not take, is not left to the parser, which would only say that a command
// is missing.
bool isOwnOption(const std::string& word) {
    for (const char* own : {"-h", "--help", "-V", "--version"})
        if (word == own) return true;
    return false;
}

bool namesNoCommand(const CLI::App& app, int argc, char** argv) {
    if (argc <= 1 || argv[1][0] == '-') return false;
    for (const CLI::App* c : app.get_subcommands({}))
        if (c->get_name() == argv[1]) return false;
    return true;
}

// The status of a command that threw: 2 for a malformed command line,
// 128 + the signal when interrupted, 1 otherwise.
int failureStatus() {
    try {
        throw;
    } catch (const BrokenPipe&) {
        return 128 + SIGPIPE;  // quiet, as the signal itself would be
    } catch (const UsageError& e) {
        return fail(e.what(), kExitUsage);
    } catch (const HostError& e) {
        return fail(e.what(), CrashGuard::interrupted() ? 128 + CrashGuard::interruptSignal() : kExitFailure);
    } catch (const std::bad_alloc&) {
        return fail("out of memory", kExitFailure);
    } catch (const std::exception& e) {
        return fail(e.what(), kExitFailure);
    }
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"kelvorn: renders audio files through a VST 2.4 plug-in (by default Kelvorn.so, found beside kelvorn, "
                 "in its parent folder, or in ../lib/vst/kelvorn or ../lib/vst from kelvorn's folder)"};
    app.formatter(std::make_shared<UsageFormatter>());
    app.require_subcommand(1);
    app.footer("Exit status: 0 done; 1 a job failed (with several inputs: at least one); 2 a malformed command line "
               "(unknown option, command, parameter or program, a value out of range); 70 the plug-in crashed; "
               "128 + the signal when interrupted (130 Ctrl-C, 143 SIGTERM).");
    app.set_version_flag("-V,--version", versionText());
    // An option given twice takes its last value, as in most commands.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    RenderCommand render(app);
    InfoCommand info(app);
    PresetCommand preset(app);
    ListCommand list(app);

    if (argc > 1 && argv[1][0] == '-' && argv[1][1] != '\0' && !isOwnOption(argv[1]))
        return fail("unknown option '" + std::string(argv[1]) + "' (kelvorn --help shows the usage; a command's options "
                    "follow its name)", kExitUsage);
    if (namesNoCommand(app, argc, argv))
        return fail("unknown command '" + std::string(argv[1]) + "': choose render, info, preset or list "
                    "(kelvorn --help shows them)", kExitUsage);
    // `render`'s names after "--" are taken here: the parser accepts "--"
    // only before the first name.
    int parsed = argc;
    std::vector<std::string> namesAfterMark;
    if (argc > 2 && std::string(argv[1]) == "render")
        for (int i = 2; i < argc; ++i)
            if (std::string(argv[i]) == "--") {
                namesAfterMark.assign(argv + i + 1, argv + argc);
                parsed = i;
                break;
            }
    try {
        app.parse(parsed, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return fail(parseErrorText(e, app), kExitUsage);
    }

    render.addNames(namesAfterMark);
    CrashGuard::install();
    int status = 0;  // of a job that reported its own failures
    try {
        if (render.chosen()) status = render.run();
        else if (info.chosen()) status = info.run();
        else if (preset.chosen()) status = preset.run();
        else if (list.chosen()) status = list.run();
    } catch (...) {
        return failureStatus();
    }
    errno = 0;
    std::cout.flush();
    // A reader that stopped early (kelvorn list | head) ends the output as
    // SIGPIPE would, without a word; any other failure is one.
    if (!std::cout) return errno == EPIPE ? 128 + SIGPIPE : fail("cannot write to standard output", kExitFailure);
    return status;
}
