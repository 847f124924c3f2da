// SPDX-License-Identifier: ISC
#include "KelvornRun.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

// Counts newline characters only, so an empty `err` gives 0 and a last line without a trailing
// newline is not counted.
int KelvornRun::errLines() const { return static_cast<int>(std::count(err.begin(), err.end(), '\n')); }

namespace {

// Reads in text mode for the captured stdout and stderr files; `fileBytes` below opens the file in
// binary mode instead.
std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

KelvornRun runKelvorn(const std::vector<std::string>& args, const std::string& cwd) {
    RunOptions options;
    options.cwd = cwd;
    return runKelvorn(args, options);
}

KelvornRun runKelvorn(const std::vector<std::string>& args, const RunOptions& options) {
    const std::string& cwd = options.cwd;
    // Holds the files that the child's stdout and stderr go to; it and they are removed when this
    // function returns, after both have been read.
    ScratchDir io;
    const std::string outPath = io / "stdout", errPath = io / "stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, options.stdinPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    // The executable path is also argv[0], followed by the caller's arguments.
    std::vector<std::string> all{options.executable.empty() ? kelvornExe() : options.executable};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers point into `all` and `envText`, so both must stay alive until `posix_spawn`
    // has copied them.
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envText;
    // Drops each inherited entry whose name, up to and including '=', matches an override; for
    // example "HOME=/x" drops "HOME=..." but keeps "HOMEDIR=...". The overrides are then appended.
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const auto& o : options.env)
            if (entry.compare(0, o.find('=') + 1, o, 0, o.find('=') + 1) == 0) replaced = true;
        if (!replaced) envText.push_back(entry);
    }
    envText.insert(envText.end(), options.env.begin(), options.env.end());
    std::vector<char*> envp;
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    // The child inherits the limit; this process writes nothing meanwhile.
    struct rlimit before {};
    // Saves the current limit so it can be put back right after the spawn, whether or not the
    // spawn succeeded.
    getrlimit(RLIMIT_FSIZE, &before);
    if (options.fileSizeLimit > 0) {
        struct rlimit limit = before;
        limit.rlim_cur = static_cast<rlim_t>(options.fileSizeLimit);
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, all[0].c_str(), &actions, nullptr, argv.data(), envp.data());
    if (options.fileSizeLimit > 0) setrlimit(RLIMIT_FSIZE, &before);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start " + all[0]);
    // The child has not been reaped before `wait4`, so its pid cannot have been reused and the
    // signal reaches this child even if it has already exited.
    if (options.signal) {
        usleep(static_cast<useconds_t>(options.signalAfterMs) * 1000);
        kill(pid, options.signal);
    }
    int wstatus = 0;
    struct rusage usage {};
    // Blocks until the child ends; on Linux `ru_maxrss` reports the peak resident size in
    // kilobytes.
    wait4(pid, &wstatus, 0, &usage);
    KelvornRun run;
    // A child killed by SIGTERM (15) gives 143 here, the same value a shell reports.
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    run.out = slurp(outPath);
    run.err = slurp(errPath);
    run.maxRssKb = usage.ru_maxrss;
    return run;
}

// Writes size / channels frames; clipping is turned on so that floats outside [-1, 1] are clipped
// in integer formats.
void writeAudio(const std::string& path, int format, int channels, int rate, const std::vector<float>& interleaved) {
    SF_INFO info{};
    info.format = format;
    info.channels = channels;
    info.samplerate = rate;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) throw std::runtime_error("cannot write " + path + ": " + sf_strerror(nullptr));
    sf_command(f, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    sf_writef_float(f, interleaved.data(), static_cast<sf_count_t>(interleaved.size() / channels));
    sf_close(f);
}

AudioData readAudio(const std::string& path) {
    AudioData d;
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &d.info);
    if (!f) throw std::runtime_error("cannot read " + path + ": " + sf_strerror(nullptr));
    // `sf_open` has filled `info`, so the buffer holds every frame of every channel, interleaved.
    d.samples.resize(static_cast<std::size_t>(d.info.frames * d.info.channels));
    sf_readf_float(f, d.samples.data(), d.info.frames);
    sf_close(f);
    return d;
}

ScratchDir::ScratchDir() {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/kelvorn-test-XXXXXX";
    // `mkdtemp` replaces the XXXXXX in place, so `pattern` then holds the created folder's path.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder");
    path = pattern;
}

ScratchDir::~ScratchDir() {
    // Uses the error_code overload so the destructor never throws.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

std::vector<std::string> ScratchDir::entries() const { return listing(path); }

std::vector<std::string> ScratchDir::listing(const std::string& folder) {
    std::vector<std::string> names;
    // Sorted because `directory_iterator` gives no fixed order.
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string kelvornExe() { return KELVORN_EXE; }

std::string fakeModule(const std::string& name) { return std::string(KELVORN_FAKE_MODULE_DIR) + "/Fake" + name + ".so"; }

std::vector<float> testTone(long frames, int channels, float scale) {
    std::vector<float> s(static_cast<std::size_t>(frames * channels));
    for (long i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) s[i * channels + c] = scale * std::sin(0.01f * i + c);
    return s;
}

// With exceptions disabled, text that is not JSON gives a discarded value instead of throwing.
Json parseJson(const std::string& text) { return Json::parse(text, nullptr, false); }

std::vector<std::string> keysOf(const Json& object) {
    std::vector<std::string> keys;
    // A value that is not an object gives no keys.
    if (object.is_object())
        for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
    return keys;
}
