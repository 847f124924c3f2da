// SPDX-License-Identifier: ISC
#include "RenderCommand.h"

#include <CLI/CLI.hpp>

#include <sched.h>

#include <algorithm>

#include "CommandLine.h"
#include "CrashGuard.h"
#include "HostError.h"
#include "LoadedModule.h"
#include "OutputFormat.h"
#include "RawInputOptions.h"
#include "RenderTasks.h"

namespace {

// As many jobs as render at once: each keeps a temporary file.
constexpr int kMaxJobs = CrashGuard::kTemporaryFiles;

// The cores this process may run on (taskset and cgroups' cpusets included).
int processorCores() {
    // sched_getaffinity with pid 0 reads the mask of the calling thread, so the count honours
    // taskset and cpusets; if the call fails, one core is assumed. The clamp keeps the default
    // within what CrashGuard can hold: two allowed cores give two jobs, and more cores than
    // kMaxJobs give kMaxJobs.
    cpu_set_t set;
    CPU_ZERO(&set);
    const int cores = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    return std::clamp(cores, 1, kMaxJobs);
}

// Accepts only bare decimal digits: "+3", "-1", " 3" and the empty text all become 0 and are
// refused with a UsageError.
int parseJobs(const std::string& text) {
    // Fewer than four digits keeps std::stoi from ever overflowing or throwing; "007" is read as
    // 7, but "0004" is refused for its length even though its value is 4.
    const bool digits = !text.empty() && text.size() < 4 && text.find_first_not_of("0123456789") == std::string::npos;
    const int n = digits ? std::stoi(text) : 0;
    if (n < 1 || n > kMaxJobs)
        throw UsageError("--jobs wants a whole number from 1 to " + std::to_string(kMaxJobs) + ", got '" + text + "'");
    return n;
}

}  // namespace

// Options only bind to members here; their texts are checked in readOptions, after CLI11 has
// parsed the command line.
RenderCommand::RenderCommand(CLI::App& app)
    : command(app.add_subcommand("render", "render IN (or the built-in demo signal) into OUT")) {
    command->add_option("FILES", files, "[IN] OUT, or IN... with -o FOLDER; '-' is standard input or output")
        ->type_name("");
    command->add_option("-o,--output-folder", outputFolder, "render each IN into this folder under the same name")
        ->type_name("FOLDER");
    // Kept as text so that parseJobs, not CLI11, decides what is acceptable and words the error.
    command->add_option("-j,--jobs", jobsText,
                        "with -o: render this many inputs at once (default: one per processor core, up to " +
                            std::to_string(kMaxJobs) + ")")
        ->type_name("N");
    command->add_flag("--overwrite", overwrite, "with -o: replace outputs that exist; also replace a preset file by audio");
    command->add_option("--plugin", pluginName,
                        "VST 2.4 module to load instead of Kelvorn.so: a path, or a name or unique ID from kelvorn list")->type_name("PATH|NAME|ID");
    command->add_option("--program", render.program, "program number or name, e.g. 3 or Echo")->type_name("N|NAME");
    command->add_option("--preset", render.preset, ".fxp or .fxb file to load after --program, before --set")->type_name("FILE");
    // One value per --set, repeated --set options all kept; refusing extra arguments keeps the
    // FILES that follow from being taken as settings.
    command->add_option("--set", render.settings, kSettingHelp)
        ->type_name("NAME=VALUE")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->allow_extra_args(false);
    command->add_option("--block", blockText, "frames per processing block, 1 to 132300 (default 512)")->type_name("FRAMES");
    addOutputOptions();
    addLevelOptions();
    command->add_flag("-v,--verbose", verbose, "say what is chosen: plug-in, formats, dither, tail");
    addRawOptions();
    command->add_flag("--no-dither", noDither,
                      "round 16-bit outputs to the nearest value without the default TPDF dither");
    command->add_flag("--json", json, "print a JSON summary (peak, over full scale, tail, cap) instead of the text one");
    command->add_flag("-q,--quiet", quiet, "no summary line and no progress bar (warnings and errors still show)");
}

// --tail, --format and --null.
void RenderCommand::addOutputOptions() {
    command->add_option("--tail", tailText,
                        "seconds to render after the input ends (default: until the output has stayed below "
                        "-90 dBFS for 3 s (Kelvorn: or as long as its delays add up to) or 2 s for other plug-ins, "
                        "and ending at its last frame above that; at most 30 s)")->type_name("SECONDS");
    command->add_option("--format", render.format, "output format: " + formatNames() +
                                                       " (default: as the output name says, with the input's sample type)")->type_name("FORMAT");
    command->add_flag("-n,--null", null, "render and report, but write no output (then IN is the only name)");
}

// Given bare, --norm takes its default text "0", so normText then asks for a peak at 0 dBFS.
void RenderCommand::addLevelOptions() {
    command->add_option("--gain", gainText, "change the output's level by this many dB, e.g. -3 or +6dB")
        ->type_name("DB");
    // A flag that takes a value only as --norm=DB, so that it never swallows the next name.
    command->add_flag("--norm{0}", normText, "scale the output so its peak is at 0 dBFS, or at --norm=DB (reads "
                                             "the input twice)")
        ->option_text("[=DB]")
        ->type_name("");
}

void RenderCommand::addRawOptions() {
    command->add_option("-t,--type", rawType, "raw: the inputs are samples without a header, as -r -c -e -b say")
        ->type_name("raw");
    command->add_option("-r,--rate", rawRate, "with -t raw: the inputs' sample rate in Hz")->type_name("HZ");
    command->add_option("-c,--channels", rawChannels, "with -t raw: 1 or 2")->type_name("CH");
    command->add_option("-e,--encoding", rawEncoding, "with -t raw: float, signed-integer or unsigned-integer")
        ->type_name("ENC");
    command->add_option("-b,--bits", rawBits, "with -t raw: bits per sample (8, 16, 24, 32; 64 for float)")
        ->type_name("BITS");
}

// True only once CLI11 has parsed a command line that chose render.
bool RenderCommand::chosen() const { return command->parsed(); }

// Appended after the positional FILES, so their order is kept.
void RenderCommand::addNames(const std::vector<std::string>& names) { files.insert(files.end(), names.begin(), names.end()); }

void RenderCommand::readOptions() {
    // Also testing the count sends an empty --block value to parseBlock rather than silently
    // keeping the default.
    if (!blockText.empty() || command->count("--block")) render.blockSize = parseBlock(blockText);
    if (command->count("--tail")) render.tailSeconds = parseNumber("--tail", tailText, 0.0, 3600.0, "seconds from 0 to 3600");
    render.quiet = quiet;
    render.dither = !noDither;
    render.null = null;
    const bool rawAsked = command->count("--type") || command->count("--rate") || command->count("--channels") ||
                          command->count("--encoding") || command->count("--bits");
    if (rawAsked) render.raw = parseRawInput(rawType, rawRate, rawChannels, rawEncoding, rawBits);
    render.verbose = verbose;
    // A conflict only when some file name is "-" and that name is read. The one case exempt is a
    // single name without --null, which is the demo signal's output: `render --preset - -` writes
    // to standard output, while `render --preset - - out.wav` throws.
    if (render.preset == "-" && std::find(files.begin(), files.end(), "-") != files.end() && !(files.size() == 1 && !null))
        throw UsageError("standard input can hold the input or the preset, not both");
    if (command->count("--gain")) render.gainDb = parseDecibels("--gain", gainText, 120.0);
    if (command->count("--norm")) render.normDb = parseDecibels("--norm", normText, 120.0);
    // normDb is set only by --norm, and normalizingGain then replaces the gain, so a --gain would
    // be dropped without this check.
    if (render.normDb && command->count("--gain"))
        throw UsageError("--norm sets the level itself: give --gain or --norm, not both");
    // Without --jobs, one job per allowed core (see processorCores).
    jobs = command->count("--jobs") ? parseJobs(jobsText) : processorCores();
    if (null && command->count("--output-folder")) throw UsageError("--null writes nothing: it takes no output folder");
}

// With -o, every name is an input placed under FOLDER; otherwise fileTasks splits the names into
// IN and OUT, with --null leaving IN as the only one.
std::vector<RenderTask> RenderCommand::tasks() const {
    if (command->count("--output-folder")) return folderTasks(files, outputFolder, render.format);
    return fileTasks(files, null);
}

int RenderCommand::run() {
    readOptions();
    const std::vector<RenderTask> work = tasks();
    // Loaded only after the options and names are checked, so a usage error never loads the
    // plug-in.
    LoadedModule module(modulePathFor(pluginName));
    // render IN OUT replaces OUT; a folder's outputs are replaced only with --overwrite.
    const bool folder = command->count("--output-folder") > 0;
    // A single output is replaced as asked, but a folder's outputs are replaced only with
    // --overwrite. Replacing a file of the other kind, such as a preset file by audio, needs
    // --overwrite in either case.
    render.replaceExisting = !folder || overwrite;
    render.replaceOtherKind = overwrite;
    // renderBatch returns false only when some job in a folder failed; a single failed job throws
    // instead, so the caller sees a HostError.
    return renderBatch(module, work, render, BatchOptions{folder, json, quiet, jobs}) ? 0 : kExitFailure;
}
