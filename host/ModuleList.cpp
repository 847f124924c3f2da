// SPDX-License-Identifier: ISC
#include "ModuleList.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <system_error>

#include "HostError.h"
#include "HostedPlugin.h"
#include "InfoPrinter.h"
#include "JsonOutput.h"
#include "LoadedModule.h"

namespace fs = std::filesystem;

namespace {

// Ten seconds without any output from a probing child counts as a hang. The message in probeModule
// states the same figure, so change both together.
constexpr int kProbeTimeoutMs = 10000;

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The child replies one field per line, so names and messages must not contain line breaks; tabs
// also become spaces.
std::string oneLine(std::string s) {
    for (char& c : s)
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    return s;
}

// Stops silently on a failed or empty write. The parent then reads a short reply and falls back to
// the child's exit status.
void writeAll(int fd, const std::string& s) {
    std::size_t done = 0;
    while (done < s.size()) {
        const ssize_t n = ::write(fd, s.data() + done, s.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

// In the child: load, describe, exit; never returns.
[[noreturn]] void probeInChild(const std::string& path, int out) {
    // Default actions are restored, so a crash inside the module ends the child by a signal, which
    // probeModule reports through WIFSIGNALED.
    for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGINT, SIGTERM}) signal(s, SIG_DFL);
    // Anything the module prints goes to /dev/null instead of the command's own streams; the pipe
    // `out` stays the only channel back to the parent.
    const int devnull = open("/dev/null", O_RDWR);
    if (devnull >= 0) {
        dup2(devnull, STDIN_FILENO);
        dup2(devnull, STDOUT_FILENO);
        dup2(devnull, STDERR_FILENO);
    }
    try {
        LoadedModule module(path);
        HostedPlugin plugin(module);
        const PluginIdentity id = plugin.identity();
        // The reply is "ok" followed by name, vendor, unique ID, inputs and outputs, one per line.
        // probeModule accepts it only when all six lines arrive.
        writeAll(out, "ok\n" + oneLine(id.effectName) + "\n" + oneLine(id.vendor) + "\n" + std::to_string(id.uniqueID) +
                          "\n" + std::to_string(plugin.record().numInputs) + "\n" +
                          std::to_string(plugin.record().numOutputs) + "\n");
    } catch (const std::exception& e) {
        // Any exception, including the HostErrors of loading, is reported as "error" with its
        // message on the next line.
        writeAll(out, "error\n" + oneLine(e.what()) + "\n");
    }
    // _exit skips the atexit handlers and static destructors inherited from the parent. The status
    // is 0 whatever the reply, since the reply text carries the result.
    _exit(0);
}

// Names the usual crash signals and SIGKILL, which the timeout sends; any other signal is shown as
// "signal N".
std::string signalName(int s) {
    switch (s) {
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGFPE: return "SIGFPE";
        case SIGILL: return "SIGILL";
        case SIGABRT: return "SIGABRT";
        case SIGKILL: return "SIGKILL";
        default: return "signal " + std::to_string(s);
    }
}

}  // namespace

std::vector<std::string> vstSearchFolders() {
    std::vector<std::string> folders;
    if (const char* env = std::getenv("VST_PATH")) {
        std::stringstream s(env);
        std::string part;
        // Empty parts, as in "a::b" or a trailing colon, are skipped.
        while (std::getline(s, part, ':'))
            if (!part.empty()) folders.push_back(part);
    }
    // An unset or empty HOME adds no ~/.vst folder.
    if (const char* home = std::getenv("HOME"); home && *home) folders.push_back(std::string(home) + "/.vst");
    for (const char* f : {"/usr/local/lib/vst", "/usr/lib/vst", "/usr/lib/lxvst"}) folders.push_back(f);
    return folders;
}

std::vector<std::string> findModules(const std::vector<std::string>& folders) {
    std::vector<std::string> found;
    // `seen` spans all folders, so a file reachable from two folders or through a symlink is
    // listed once, under the first folder that finds it.
    std::set<std::string> seen;
    for (const auto& folder : folders) {
        std::error_code ec;
        // Missing folders and paths that are not folders are skipped silently; ListCommand checks
        // user-named folders before calling this.
        if (!fs::is_directory(folder, ec)) continue;
        std::vector<std::string> here;
        for (fs::recursive_directory_iterator it(folder, fs::directory_options::follow_directory_symlink |
                                                             fs::directory_options::skip_permission_denied, ec), end;
             !ec && it != end; it.increment(ec)) {
            // Entries below depth 8 are still listed but not entered, which bounds the walk when
            // followed directory symlinks form a loop.
            if (it.depth() > 8) it.disable_recursion_pending();
            const fs::path& p = it->path();
            // Only regular files (after following links) ending in .so count; a directory named
            // x.so is skipped.
            if (p.extension() != ".so" || !fs::is_regular_file(p, ec)) continue;
            const std::string canonical = fs::canonical(p, ec).string();
            // A path whose canonical form cannot be resolved, or was already seen, is skipped. The
            // path kept is the one found, not its canonical form.
            if (ec || !seen.insert(canonical).second) continue;
            here.push_back(p.string());
        }
        // Sorting within each folder keeps folder order, and so search-path precedence, intact.
        std::sort(here.begin(), here.end());
        found.insert(found.end(), here.begin(), here.end());
    }
    return found;
}

ModuleEntry probeModule(const std::string& path) {
    ModuleEntry entry;
    entry.path = path;
    int fds[2];
    // A failed pipe or fork makes only this entry unloadable, with the reason; the rest of the
    // list continues.
    if (pipe(fds) != 0) {
        entry.error = std::string("cannot probe: ") + std::strerror(errno);
        return entry;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        entry.error = std::string("cannot probe: ") + std::strerror(errno);
        return entry;
    }
    if (pid == 0) {
        close(fds[0]);
        // probeInChild never returns, so the child never runs the parent's code below.
        probeInChild(path, fds[1]);
    }
    // The parent closes its write end, so read returns 0 once the child has exited and its copy is
    // closed.
    close(fds[1]);
    std::string text;
    bool timedOut = false;
    char buffer[4096];
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        // The timeout restarts with each chunk read, so it limits silence, not total time.
        const int ready = poll(&p, 1, kProbeTimeoutMs);
        if (ready < 0 && errno == EINTR) continue;
        // Any poll error other than EINTR, or a timeout, kills the child and marks the probe as
        // timed out.
        if (ready <= 0) {
            timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // End of file or a read error ends the reading.
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    // The child is always reaped, also after SIGKILL, retrying on interruption.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    std::vector<std::string> lines;
    std::stringstream s(text);
    for (std::string line; std::getline(s, line);) lines.push_back(line);
    // Precedence: a timeout, then a complete reply, then the exit status. For example, a child
    // that wrote "ok" and six lines but then crashed still counts as loadable.
    if (timedOut) {
        entry.error = "did not finish loading within 10 s";
    } else if (!lines.empty() && lines[0] == "ok" && lines.size() >= 6) {
        entry.loadable = true;
        entry.name = lines[1];
        entry.vendor = lines[2];
        // atoi reads back the decimal text the child wrote with std::to_string.
        entry.uniqueID = std::atoi(lines[3].c_str());
        entry.inputs = std::atoi(lines[4].c_str());
        entry.outputs = std::atoi(lines[5].c_str());
    } else if (!lines.empty() && lines[0] == "error" && lines.size() >= 2) {
        entry.error = lines[1];
    } else if (WIFSIGNALED(status)) {
        entry.error = "crashed while loading (" + signalName(WTERMSIG(status)) + ")";
    } else {
        // A child that exited without a usable reply is described by its exit status, or -1 when
        // it did not exit normally.
        entry.error = "exited while loading (status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")";
    }
    return entry;
}

std::string findPluginModule(const std::string& name) {
    std::error_code ec;
    // A name with a slash, or any existing path, is used as is without searching, so a file in the
    // current folder shadows a module of the same name.
    if (name.find('/') != std::string::npos || fs::exists(name, ec)) return name;
    const std::string wanted = lower(name);
    // Folder by folder, as a search path: the first folder with a match wins.
    for (const auto& folder : vstSearchFolders()) {
        // Each folder is searched on its own, so a match in an earlier folder wins even when later
        // folders also match.
        const auto modules = findModules({folder});
        std::vector<std::string> byFile;
        for (const auto& m : modules)
            if (lower(fs::path(m).stem().string()) == wanted) byFile.push_back(m);
        // A single case-insensitive file-name match is returned without probing anything. Several
        // file-name matches go on to probing, where each loadable one matches again.
        if (byFile.size() == 1) return byFile.front();
        std::vector<ModuleEntry> matches;
        // Every module in the folder is then probed in a child process, each of which can take up
        // to the probe timeout.
        for (const auto& m : modules) {
            const ModuleEntry e = probeModule(m);
            if (!e.loadable) continue;
            const std::string code = fourChars(e.uniqueID);
            // The effect name and the file stem compare without case; the four-character code,
            // bare or in single quotes, and the decimal ID must match exactly.
            if (lower(e.name) == wanted || name == code || name == "'" + code + "'" || name == std::to_string(e.uniqueID) ||
                lower(fs::path(m).stem().string()) == wanted)
                matches.push_back(e);
        }
        // One match wins; none moves on to the next folder; several throw with all their paths.
        if (matches.size() == 1) return matches.front().path;
        if (matches.size() > 1) {
            std::string paths;
            for (const auto& m : matches) paths += (paths.empty() ? "" : ", ") + m.path;
            throw HostError("--plugin '" + name + "' matches " + std::to_string(matches.size()) + " modules (" + paths +
                            "); name one by its path");
        }
    }
    throw HostError("cannot load plug-in module '" + name + "': no such file, and no module in the VST folders " +
                    "has that name or unique ID (kelvorn list shows them)");
}

std::string describeModules(const std::vector<ModuleEntry>& entries) {
    std::ostringstream out;
    for (const auto& e : entries) {
        // For an unloadable entry, the probe's reason takes the place of its identity.
        if (!e.loadable) {
            out << e.path << "\n    unloadable: " << e.error << "\n";
            continue;
        }
        const std::string code = fourChars(e.uniqueID);
        // When the ID's four characters are not printable, only the decimal ID is shown in
        // parentheses.
        out << e.path << "\n    " << e.name << " (" << (e.vendor.empty() ? "no vendor" : e.vendor) << "), unique ID "
            << (code.empty() ? "" : "'" + code + "' ") << "(" << e.uniqueID << "), " << e.inputs << " in, " << e.outputs
            << " out\n";
    }
    // An empty list still prints a line, so the output is never blank.
    if (entries.empty()) out << "no VST 2.4 modules found\n";
    return out.str();
}

std::string describeModulesJson(const std::vector<ModuleEntry>& entries) {
    Json list = Json::array();
    for (const auto& e : entries) {
        // Ordered JSON keeps path and loadable first. The identity keys appear only for loadable
        // entries, and error only for the others.
        Json entry = {{"path", e.path}, {"loadable", e.loadable}};
        if (e.loadable) {
            entry["name"] = e.name;
            entry["vendor"] = e.vendor;
            entry["unique_id"] = e.uniqueID;
            entry["unique_id_text"] = fourChars(e.uniqueID);
            entry["inputs"] = e.inputs;
            entry["outputs"] = e.outputs;
        } else {
            entry["error"] = e.error;
        }
        list.push_back(std::move(entry));
    }
    // jsonText yields a single line; the newline ends the output.
    return jsonText(list) + "\n";
}
