// kelvorn: renders audio files through a VST 2.4 plug-in, describes
// plug-ins, reads and writes their preset files, and lists the modules
// installed, from the command line. Every failure is one line on stderr and
// a non-zero exit status: 1 for a failed job, 2 for a malformed command
// line (an unknown parameter or program included), 70 when the plug-in
// crashed, 128 + the signal when interrupted (130 for Ctrl-C, 143 for
// SIGTERM); --help lists them.
#include <CLI/CLI.hpp>
#include <sndfile.h>

#include <sys/stat.h>

#include <csignal>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>

#include "CrashGuard.h"
#include "DefaultModulePath.h"
#include "HostError.h"
#include "HostedPlugin.h"
#include "InfoPrinter.h"
#include "Json.h"
#include "LoadedModule.h"
#include "ModuleList.h"
#include "OutputFile.h"
#include "OutputFormat.h"
#include "PluginSettings.h"
#include "PresetFile.h"
#include "RenderBatch.h"
#include "RenderJob.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

int fail(const std::string& message, int status) {
    std::cerr << "kelvorn: error: " << message << "\n";
    return status;
}

void warn(const std::string& message) { std::cerr << "kelvorn: warning: " << message << "\n"; }

// Usage lines in the words of the README rather than CLI11's option names.
class UsageFormatter : public CLI::Formatter {
public:
    std::string make_usage(const CLI::App* app, std::string name) const override {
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
        if (it == lines.end()) return CLI::Formatter::make_usage(app, std::move(name));
        return "Usage: " + it->second + "\n";
    }
    // A flag's value when given alone ("--norm{0}") is no part of its name.
    std::string make_option_name(const CLI::Option* opt, bool positional) const override {
        const std::string name = CLI::Formatter::make_option_name(opt, positional);
        return name.substr(0, name.find('{'));
    }
};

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
    const double v = text.empty() ? NAN : std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(v) || v < lowest || v > highest)
        throw UsageError(option + " wants " + what + ", got '" + text + "'");
    return v;
}

// The parser's complaint in one line, pointing to the help of the command
// that was being parsed.
std::string parseErrorText(const CLI::ParseError& e, const CLI::App& app) {
    std::string message = e.what();
    for (char& c : message)
        if (c == '\n') c = ' ';
    std::string command = "kelvorn";
    for (const CLI::App* at = &app; at;) {
        const auto parsed = at->get_subcommands();
        at = parsed.empty() ? nullptr : parsed.front();
        if (at) command += " " + at->get_name();
    }
    return message + " (" + command + " --help shows the usage)";
}

// Decibels, with or without "dB", within +-limit.
double parseDecibels(const std::string& option, std::string text, double limit) {
    if (text.size() > 2 && (text.substr(text.size() - 2) == "dB" || text.substr(text.size() - 2) == "db"))
        text.resize(text.size() - 2);
    return parseNumber(option, text, -limit, limit, "decibels from " + std::to_string(static_cast<int>(-limit)) + " to +" +
                                                       std::to_string(static_cast<int>(limit)));
}

// -t raw -r RATE -c CH -e ENC -b BITS, as sox takes them.
RawInput parseRawInput(const std::string& type, const std::string& rate, const std::string& channels,
                       const std::string& encoding, const std::string& bits) {
    if (type != "raw")
        throw UsageError(type.empty() ? "-r, -c, -e and -b describe a raw input: give -t raw as well"
                                      : "-t takes only raw (kelvorn tells other types from the file), got '" + type + "'");
    if (rate.empty() || channels.empty() || encoding.empty() || bits.empty())
        throw UsageError("-t raw needs -r RATE, -c CHANNELS, -e ENCODING and -b BITS");
    RawInput raw;
    const double hz = parseNumber("-r", rate, 1, 768000, "a whole sample rate in Hz from 1 to 768000");
    if (hz != std::floor(hz)) throw UsageError("-r wants a whole sample rate in Hz from 1 to 768000, got '" + rate + "'");
    raw.sampleRate = static_cast<int>(hz);
    if (channels != "1" && channels != "2") throw UsageError("-c wants 1 or 2 channels, got '" + channels + "'");
    raw.channels = channels == "1" ? 1 : 2;
    const std::map<std::pair<std::string, std::string>, int> subtypes = {
        {{"float", "32"}, SF_FORMAT_FLOAT},          {{"float", "64"}, SF_FORMAT_DOUBLE},
        {{"signed-integer", "8"}, SF_FORMAT_PCM_S8}, {{"signed-integer", "16"}, SF_FORMAT_PCM_16},
        {{"signed-integer", "24"}, SF_FORMAT_PCM_24}, {{"signed-integer", "32"}, SF_FORMAT_PCM_32},
        {{"unsigned-integer", "8"}, SF_FORMAT_PCM_U8},
    };
    const std::string e = encoding == "signed" ? "signed-integer" : encoding == "unsigned" ? "unsigned-integer" : encoding;
    const auto it = subtypes.find({e, bits});
    if (it == subtypes.end())
        throw UsageError("-e " + encoding + " -b " + bits + " is no raw encoding kelvorn reads (float 32 or 64, "
                         "signed-integer 8 to 32, unsigned-integer 8)");
    raw.subtype = it->second;
    return raw;
}

std::string modulePathFor(const std::string& plugin) {
    return plugin.empty() ? defaultModulePath() : findPluginModule(plugin);
}

// Where the message about a written file goes: stderr when the file itself
// went to standard output.
std::ostream& savedMessages(const std::string& path) {
    return resolveOutputTarget(path).toStdout() ? std::cerr : std::cout;
}
std::string shownName(const std::string& path) { return path == "-" ? "standard output" : path; }

std::string baseName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"kelvorn: renders audio files through a VST 2.4 plug-in (by default Kelvorn.so built beside it)"};
    app.formatter(std::make_shared<UsageFormatter>());
    app.require_subcommand(1);
    app.footer("Exit status: 0 done; 1 a job failed (with several inputs: at least one); 2 a malformed command line "
               "(unknown option, command, parameter or program, a value out of range); 70 the plug-in crashed; "
               "128 + the signal when interrupted (130 Ctrl-C, 143 SIGTERM).");
    app.set_version_flag("-V,--version", std::string("kelvorn 1.0 (") + sf_version_string() + ")");
    // An option given twice takes its last value, as in most commands.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);

    std::string pluginName;
    RenderOptions render;
    std::vector<std::string> files;
    std::string blockText, tailText, rateText, outputFolder, presetPath;
    bool overwrite = false, json = false, quiet = false;
    const std::string settingHelp =
        "NAME=VALUE: set a parameter, normalized 0..1 or, for Kelvorn, with a unit (W1Gain=-6dB, W1Delay=500ms, "
        "Angle=-30deg, W1Pitch=1.4x or +7st or -1200c, W2Enable=on), or NUMBER=VALUE as info lists them; repeatable";

    CLI::App* renderCommand = app.add_subcommand("render", "render IN (or the built-in demo signal) into OUT");
    renderCommand->add_option("FILES", files, "[IN] OUT, or IN... with -o FOLDER; '-' is standard input or output")
        ->type_name("");
    renderCommand->add_option("-o,--output-folder", outputFolder,
                              "render each IN into this folder under the same name")
        ->type_name("FOLDER");
    renderCommand->add_flag("--overwrite", overwrite,
                            "with -o: replace outputs that exist; also replace a preset file by audio");
    renderCommand->add_option("--plugin", pluginName,
                              "VST 2.4 module to load instead of Kelvorn.so: a path, or a name or unique ID from kelvorn list")->type_name("PATH|NAME|ID");
    renderCommand->add_option("--program", render.program, "program number or name, e.g. 3 or Echo")->type_name("N|NAME");
    renderCommand->add_option("--preset", render.preset, ".fxp or .fxb file to load after --program, before --set")->type_name("FILE");
    renderCommand->add_option("--set", render.settings, settingHelp)
        ->type_name("NAME=VALUE")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->allow_extra_args(false);
    renderCommand->add_option("--block", blockText, "frames per processing block, 1 to 132300 (default 512)")->type_name("FRAMES");
    renderCommand->add_option("--tail", tailText,
                              "seconds to render after the input ends (default: until the output has stayed below "
                              "-90 dBFS for 3 s (Kelvorn: or as long as its delays add up to) or 2 s for other plug-ins, "
                              "and ending at its last frame above that; at most 30 s)")->type_name("SECONDS");
    renderCommand->add_option("--format", render.format, "output format: " + formatNames() +
                                                             " (default: as the output name says, with the input's sample type)")->type_name("FORMAT");
    bool noDither = false, null = false, verbose = false;
    std::string gainText, normText;
    renderCommand->add_flag("-n,--null", null, "render and report, but write no output (then IN is the only name)");
    renderCommand->add_option("--gain", gainText, "change the output's level by this many dB, e.g. -3 or +6dB")
        ->type_name("DB");
    // A flag that takes a value only as --norm=DB, so that it never swallows the next name.
    renderCommand->add_flag("--norm{0}", normText, "scale the output so its peak is at 0 dBFS, or at --norm=DB (reads "
                                                   "the input twice)")
        ->option_text("[=DB]")
        ->type_name("");
    renderCommand->add_flag("-v,--verbose", verbose, "say what is chosen: plug-in, formats, dither, tail");
    std::string rawType, rawRate, rawChannels, rawEncoding, rawBits;
    renderCommand->add_option("-t,--type", rawType, "raw: the inputs are samples without a header, as -r -c -e -b say")
        ->type_name("raw");
    renderCommand->add_option("-r,--rate", rawRate, "with -t raw: the inputs' sample rate in Hz")->type_name("HZ");
    renderCommand->add_option("-c,--channels", rawChannels, "with -t raw: 1 or 2")->type_name("CH");
    renderCommand->add_option("-e,--encoding", rawEncoding, "with -t raw: float, signed-integer or unsigned-integer")
        ->type_name("ENC");
    renderCommand->add_option("-b,--bits", rawBits, "with -t raw: bits per sample (8, 16, 24, 32; 64 for float)")
        ->type_name("BITS");
    renderCommand->add_flag("--no-dither", noDither,
                            "round 8- and 16-bit outputs to the nearest value without the default TPDF dither");
    renderCommand->add_flag("--json", json, "print a JSON summary (peak, over full scale, tail, cap) instead of the text one");
    renderCommand->add_flag("-q,--quiet", quiet, "no summary line and no progress bar (warnings and errors still show)");

    std::vector<std::string> infoSettings;
    std::optional<std::string> infoProgram;
    CLI::App* infoCommand = app.add_subcommand("info", "show the plug-in's identity, programs and parameters");
    infoCommand->add_option("--plugin", pluginName, "VST 2.4 module to load instead of Kelvorn.so (path, name or unique ID)")->type_name("PATH|NAME|ID");
    infoCommand->add_option("--program", infoProgram, "show the parameters of this program (number or name)")->type_name("N|NAME");
    infoCommand->add_option("--preset", presetPath, ".fxp or .fxb file to load first")->type_name("FILE");
    infoCommand->add_option("--set", infoSettings, settingHelp)->type_name("NAME=VALUE")->expected(1)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    infoCommand->add_option("--rate", rateText, "sample rate in Hz at which the plug-in shows its delays (default 44100)")->type_name("HZ");
    infoCommand->add_flag("--json", json, "print JSON");

    std::string presetFile;
    CLI::App* presetCommand = app.add_subcommand("preset", "write, or show, VST preset files (.fxp program, .fxb bank)");
    presetCommand->require_subcommand(1);
    CLI::App* saveCommand = presetCommand->add_subcommand("save", "write the current program as an .fxp file");
    CLI::App* saveBankCommand = presetCommand->add_subcommand("save-bank", "write all programs as an .fxb bank");
    CLI::App* showCommand = presetCommand->add_subcommand("show", "show what an .fxp or .fxb file holds");
    for (CLI::App* c : {saveCommand, saveBankCommand}) {
        c->add_option("FILE", presetFile, "the preset file to write")->type_name("")->required();
        c->add_option("--plugin", pluginName, "VST 2.4 module to load instead of Kelvorn.so (path, name or unique ID)")->type_name("PATH|NAME|ID");
        c->add_option("--program", infoProgram, "program number or name")->type_name("N|NAME");
        c->add_option("--preset", presetPath, ".fxp or .fxb file to load first")->type_name("FILE");
        c->add_option("--set", infoSettings, settingHelp)->type_name("NAME=VALUE")->expected(1)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
        c->add_option("--rate", rateText, "sample rate in Hz for delays given in ms (default 44100)")->type_name("HZ");
        c->add_flag("--overwrite", overwrite, "replace an audio file by the preset");
    }
    showCommand->add_option("FILE", presetFile, "the preset file")->type_name("")->required();
    showCommand->add_option("--plugin", pluginName, "module whose parameter names to show (default Kelvorn.so)")->type_name("PATH|NAME|ID");
    showCommand->add_flag("--json", json, "print JSON");

    std::vector<std::string> listFolders;
    CLI::App* listCommand = app.add_subcommand(
        "list", "list the VST 2.4 modules in $VST_PATH, ~/.vst, /usr/local/lib/vst, /usr/lib/vst, /usr/lib/lxvst");
    listCommand->add_option("FOLDERS", listFolders, "search only these folders (and their subfolders)")->type_name("");
    listCommand->add_flag("--json", json, "print JSON");

    // A first word that names no command is not left to the parser, which
    // would only say that one is missing.
    if (argc > 1 && argv[1][0] != '-') {
        bool known = false;
        for (const CLI::App* c : app.get_subcommands({})) known = known || c->get_name() == argv[1];
        if (!known)
            return fail("unknown command '" + std::string(argv[1]) + "': choose render, info, preset or list "
                        "(kelvorn --help shows them)", kExitUsage);
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return fail(parseErrorText(e, app), kExitUsage);
    }

    CrashGuard::install();
    int status = 0;  // of a job that reported its own failures
    try {
        if (*renderCommand) {
            if (!blockText.empty() || renderCommand->count("--block")) render.blockSize = parseBlock(blockText);
            if (renderCommand->count("--tail"))
                render.tailSeconds = parseNumber("--tail", tailText, 0.0, 3600.0, "seconds from 0 to 3600");
            render.quiet = quiet;
            render.dither = !noDither;
            render.null = null;
            const bool rawAsked = renderCommand->count("--type") || renderCommand->count("--rate") ||
                                  renderCommand->count("--channels") || renderCommand->count("--encoding") ||
                                  renderCommand->count("--bits");
            if (rawAsked) render.raw = parseRawInput(rawType, rawRate, rawChannels, rawEncoding, rawBits);
            render.verbose = verbose;
            if (render.preset == "-" && std::find(files.begin(), files.end(), "-") != files.end() &&
                !(files.size() == 1 && !null))
                throw UsageError("standard input can hold the input or the preset, not both");
            if (renderCommand->count("--gain")) render.gainDb = parseDecibels("--gain", gainText, 120.0);
            std::optional<double> normDb;
            if (renderCommand->count("--norm")) normDb = parseDecibels("--norm", normText, 120.0);
            render.normDb = normDb;
            if (normDb && renderCommand->count("--gain"))
                throw UsageError("--norm sets the level itself: give --gain or --norm, not both");
            if (null && renderCommand->count("--output-folder"))
                throw UsageError("--null writes nothing: it takes no output folder");
            std::vector<RenderTask> jobs;
            if (renderCommand->count("--output-folder")) {
                if (files.empty()) throw UsageError("render -o FOLDER needs at least one input: kelvorn render IN... -o FOLDER");
                namespace fs = std::filesystem;
                std::error_code ec;
                if (!fs::is_directory(outputFolder, ec) && !fs::create_directories(outputFolder, ec))
                    throw HostError("cannot make output folder '" + outputFolder + "': " + ec.message());
                std::map<std::string, std::string> seen;
                for (const auto& in : files) {
                    if (in == "-") throw UsageError("with -o FOLDER, inputs are files: '-' (standard input) has no name to reuse");
                    std::string name = baseName(in);
                    if (name.empty()) throw UsageError("input '" + in + "' names a folder, not a file");
                    const std::string ext = lowerExtension(name);
                    if (!render.format && !writesExtension(ext)) {
                        // An input kelvorn does not write (in.mp3, in.raw) becomes WAV.
                        name = (ext.empty() ? name : name.substr(0, name.size() - ext.size() - 1)) + ".wav";
                    } else if (render.format) {
                        // The output takes the extension of the format asked for.
                        const OutputFormat f = chooseOutputFormat(render.format, 0, "x", true, 2, 44100);
                        if (ext != f.extension() && !(f.extension() == "aiff" && ext == "aif") &&
                            !(f.extension() == "ogg" && ext == "oga"))
                            name = (ext.empty() ? name : name.substr(0, name.size() - ext.size() - 1)) + "." + f.extension();
                    }
                    const std::string out = (outputFolder.back() == '/' ? outputFolder : outputFolder + "/") + name;
                    if (!seen.emplace(out, in).second)
                        throw UsageError("inputs '" + seen[out] + "' and '" + in + "' would both be written to '" + out + "'");
                    jobs.push_back({in, out});
                }
            } else {
                if (files.empty() && !null)
                    throw UsageError("render needs an output file: kelvorn render [IN] OUT [options]");
                if (files.size() > 2) {
                    for (const auto& f : files) {
                        struct stat st {};
                        if (f.find('=') != std::string::npos && stat(f.c_str(), &st) != 0)
                            throw UsageError("'" + f + "' is not a file; give --set before each NAME=VALUE");
                    }
                    throw UsageError("render takes [IN] OUT, but got " + std::to_string(files.size()) +
                                     " names; to render several inputs into a folder: kelvorn render IN... -o FOLDER");
                }
                if (null && files.size() > 1)
                    throw UsageError("with --null, render takes at most IN (nothing is written)");
                if (null) jobs.push_back({files.empty() ? std::nullopt : std::optional(files[0]), ""});
                else if (files.size() == 2) jobs.push_back({files[0], files[1]});
                else jobs.push_back({std::nullopt, files[0]});
            }
            const std::string modulePath = modulePathFor(pluginName);
            LoadedModule module(modulePath);
            // render IN OUT replaces OUT; a folder's outputs are replaced only with --overwrite.
            const bool folder = renderCommand->count("--output-folder") > 0;
            render.replaceExisting = !folder || overwrite;
            render.replaceOtherKind = overwrite;
            if (!renderBatch(module, jobs, render, BatchOptions{folder, json, quiet})) status = kExitFailure;
        } else if (*infoCommand || *saveCommand || *saveBankCommand) {
            const double rate = rateText.empty() && !(infoCommand->count("--rate") || saveCommand->count("--rate") ||
                                                      saveBankCommand->count("--rate"))
                                    ? 44100.0
                                    : parseNumber("--rate", rateText, 1000.0, 768000.0, "a sample rate in Hz from 1000 to 768000");
            if (*saveCommand && lowerExtension(presetFile) == "fxb")
                throw UsageError("preset save writes one program (.fxp); for a bank: kelvorn preset save-bank FILE.fxb");
            if (*saveBankCommand && lowerExtension(presetFile) == "fxp")
                throw UsageError("preset save-bank writes a bank (.fxb); for one program: kelvorn preset save FILE.fxp");
            const std::string modulePath = modulePathFor(pluginName);
            LoadedModule module(modulePath);
            HostedPlugin plugin(module);
            plugin.setSampleRate(static_cast<float>(rate));
            const auto warnings = applySettings(plugin, infoProgram, presetPath.empty() ? std::nullopt : std::optional(presetPath),
                                                infoSettings, rate);
            for (const auto& w : warnings) warn(w);
            if (*infoCommand) {
                if (json) printInfoJson(plugin, modulePath, rate, std::cout);
                else printInfo(plugin, modulePath, rate, std::cout);
            } else if (*saveCommand) {
                savePresetProgram(plugin, presetFile, overwrite);
                savedMessages(presetFile) << "wrote " << shownName(presetFile) << " (program " << plugin.currentProgram()
                                          << " \"" << plugin.programName(plugin.currentProgram()) << "\", "
                                          << plugin.numParams() << " parameters)\n";
            } else {
                savePresetBank(plugin, presetFile, overwrite);
                savedMessages(presetFile) << "wrote " << shownName(presetFile) << " (bank of " << plugin.numPrograms()
                                          << " programs, current " << plugin.currentProgram() << ")\n";
            }
        } else if (*showCommand) {
            const PresetFile preset = readPresetFile(presetFile);
            for (const auto& w : preset.warnings) warn(w);
            std::unique_ptr<LoadedModule> module;
            std::unique_ptr<HostedPlugin> plugin;
            try {
                module = std::make_unique<LoadedModule>(modulePathFor(pluginName));
                plugin = std::make_unique<HostedPlugin>(*module);
            } catch (const HostError&) {
                if (!pluginName.empty()) throw;  // the default module only lends its names
            }
            std::cout << (json ? describePresetFileJson(preset, plugin.get()) + "\n" : describePresetFile(preset, plugin.get()));
        } else if (*listCommand) {
            for (const auto& folder : listFolders) {
                std::error_code ec;
                if (!std::filesystem::is_directory(folder, ec))
                    throw HostError("cannot list folder '" + folder + "': " +
                                    (std::filesystem::exists(folder, ec) ? "it is not a folder" : "No such file or directory"));
            }
            std::vector<ModuleEntry> entries;
            for (const auto& path : findModules(listFolders.empty() ? vstSearchFolders() : listFolders))
                entries.push_back(probeModule(path));
            std::cout << (json ? describeModulesJson(entries) : describeModules(entries));
        }
    } catch (const UsageError& e) {
        return fail(e.what(), kExitUsage);
    } catch (const HostError& e) {
        return fail(e.what(), CrashGuard::interrupted() ? 128 + CrashGuard::interruptSignal() : kExitFailure);
    } catch (const std::bad_alloc&) {
        return fail("out of memory", kExitFailure);
    } catch (const std::exception& e) {
        return fail(e.what(), kExitFailure);
    }
    errno = 0;
    std::cout.flush();
    // A reader that stopped early (kelvorn list | head) ends the output as
    // SIGPIPE would, without a word; any other failure is one.
    if (!std::cout) return errno == EPIPE ? 128 + SIGPIPE : fail("cannot write to standard output", kExitFailure);
    return status;
}
