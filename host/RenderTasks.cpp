// SPDX-License-Identifier: ISC
#include "RenderTasks.h"

#include <sys/stat.h>

#include <map>

#include "HostError.h"
#include "OutputFolder.h"
#include "OutputFormat.h"

namespace {

// Everything after the last '/', or the whole path when it has none; a path ending in '/' gives an
// empty name, which outputName rejects.
std::string baseName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The input's name as the output's in a folder.
std::string outputName(const std::string& input, const std::optional<std::string>& format) {
    std::string name = baseName(input);
    if (name.empty()) throw UsageError("input '" + input + "' names a folder, not a file");
    const std::string ext = lowerExtension(name);
    // With no format asked for, a name whose extension kelvorn writes is kept as it is, so only
    // other extensions, or none, become .wav.
    if (!format && !writesExtension(ext)) {
        // An input kelvorn does not write (in.mp3, in.raw) becomes WAV.
        name = (ext.empty() ? name : name.substr(0, name.size() - ext.size() - 1)) + ".wav";
    } else if (format) {
        // The output takes the extension of the format asked for.
        const OutputFormat f = chooseOutputFormat(format, 0, "x", true, 2, 44100);
        // Only the chosen format's extension is used here; aif and oga count as matching aiff and
        // ogg, so song.aif asked for as aiff keeps its name, while any other mismatch swaps the
        // extension.
        if (ext != f.extension() && !(f.extension() == "aiff" && ext == "aif") &&
            !(f.extension() == "ogg" && ext == "oga"))
            name = (ext.empty() ? name : name.substr(0, name.size() - ext.size() - 1)) + "." + f.extension();
    }
    return name;
}

}  // namespace

std::vector<RenderTask> folderTasks(const std::vector<std::string>& inputs, const std::string& folder,
                                    const std::optional<std::string>& format) {
    if (inputs.empty()) throw UsageError("render -o FOLDER needs at least one input: kelvorn render IN... -o FOLDER");
    // The folder is checked before any output name is built, so a bad folder fails before the
    // inputs are looked at.
    checkOutputFolder(folder);
    std::vector<RenderTask> tasks;
    // Maps each output path to the first input that claimed it; emplace leaves an existing entry
    // alone, so seen[out] names the earlier input: a/in.mp3 and b/in.mp3 both become
    // FOLDER/in.wav.
    std::map<std::string, std::string> seen;
    for (const auto& in : inputs) {
        if (in == "-") throw UsageError("with -o FOLDER, inputs are files: '-' (standard input) has no name to reuse");
        // A trailing slash on the folder is not doubled.
        const std::string out = (folder.back() == '/' ? folder : folder + "/") + outputName(in, format);
        if (!seen.emplace(out, in).second)
            throw UsageError("inputs '" + seen[out] + "' and '" + in + "' would both be written to '" + out + "'");
        tasks.push_back({in, out, folder});
    }
    return tasks;
}

std::vector<RenderTask> fileTasks(const std::vector<std::string>& files, bool null) {
    if (files.empty() && !null) throw UsageError("render needs an output file: kelvorn render [IN] OUT [options]");
    if (files.size() > 2) {
        for (const auto& f : files) {
            struct stat st {};
            // With more than two names, a NAME=VALUE that is not an existing file is reported as a
            // setting missing its --set, instead of the name count.
            if (f.find('=') != std::string::npos && stat(f.c_str(), &st) != 0)
                throw UsageError("'" + f + "' is not a file; give --set before each NAME=VALUE");
        }
        throw UsageError("render takes [IN] OUT, but got " + std::to_string(files.size()) +
                         " names; to render several inputs into a folder: kelvorn render IN... -o FOLDER");
    }
    if (null && files.size() > 1) throw UsageError("with --null, render takes at most IN (nothing is written)");
    // --null writes nothing, so the output is empty and the input is the one name given, or none.
    if (null) return {{files.empty() ? std::nullopt : std::optional(files[0]), "", ""}};
    if (files.size() == 2) return {{files[0], files[1], ""}};
    // One name is the output alone; the input stays empty.
    return {{std::nullopt, files[0], ""}};
}
