// SPDX-License-Identifier: ISC
// The command as people script it: exit statuses, the texts it
// shows, '-' for standard input and output, several inputs into
// a folder, --json, --quiet, --version, and the list of installed modules.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <cmath>
#include <fstream>
#include <thread>

#include "KelvornRun.h"
#include "KelvornVersion.h"

namespace {

constexpr int kRate = 44100;

std::string gain() { return fakeModule("Gain"); }
std::string fakes() { return std::string(KELVORN_FAKE_MODULE_DIR); }

}  // namespace

// Once, usage mistakes exited 1 although the README says 2;
// once, CLI11's raw messages ("files: At Most 2 required but received 3", "Value
// abc not in range 1 to 132300") and an empty --tail taken as the default.
TEST(ExitStatus, UsageMistakesExitTwoWithAPlainMessage) {
    // Every case below runs with this one input beside it, so the folder listing after each run
    // shows whether anything else was left behind.
    ScratchDir dir;
    writeAudio(dir / "in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, kRate, testTone(500, 2, 0.25f));
    const std::string in = dir / "in.wav", out = dir / "out.wav";
    // Each case pairs a command line with the start of the one error line it must produce; the
    // message need only appear, so a longer text after it still passes. The block limit 132300 is
    // 3 s of frames at 44100 Hz, 3 × 44100.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"render", in, out, "--set", "W1Gain=1.5"}, "value 1.5 for W1Gain is outside 0..1"},
        {{"render", in, out, "--set", "=0.5"}, "--set wants NAME=VALUE, got '=0.5'"},
        {{"render", in, out, "--set", "W1Gain="}, "--set wants NAME=VALUE, got 'W1Gain='"},
        {{"render", in, out, "--format", "bogus"}, "unknown output format 'bogus' (choose one of wav16"},
        {{"render", in, out, "--set", "W1Gain=0.7", "W2Gain=0.7"}, "'W2Gain=0.7' is not a file; give --set before each NAME=VALUE"},
        {{"render", in, out, dir / "third.wav"}, "render takes [IN] OUT, but got 3 names; to render several inputs into a "
                                                 "folder: kelvorn render IN... -o FOLDER"},
        {{"render", in, out, "--block", "abc"}, "--block wants a whole number of frames from 1 to 132300, got 'abc'"},
        {{"render", in, out, "--block", "132301"}, "--block wants a whole number of frames from 1 to 132300, got '132301'"},
        {{"render", in, out, "--tail", ""}, "--tail wants seconds from 0 to 3600, got ''"},
        {{"render", in, out, "--tail", "1s"}, "--tail wants seconds from 0 to 3600, got '1s'"},
        {{"info", "--rate", "fast"}, "--rate wants a sample rate in Hz from 1000 to 768000, got 'fast'"},
        {{"render", in, out, "--bogus"}, "The following argument was not expected: --bogus"},
    };
    // Usage mistakes must all end the same way: status 2, exactly one line on stderr with the
    // "kelvorn: error: " prefix, nothing on stdout.
    for (const auto& [args, message] : cases) {
        const auto run = runKelvorn(args);
        EXPECT_EQ(run.status, 2) << message << ": " << run.err;
        EXPECT_EQ(run.errLines(), 1) << run.err;
        EXPECT_NE(run.err.find("kelvorn: error: " + message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        // The listing still holding only in.wav shows that a rejected command line never creates
        // out.wav, not even an empty one.
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.wav"})) << message;
    }
}

// Once, SIGTERM gave 130 instead of 143.
TEST(ExitStatus, InterruptedBySignalExitsWith128PlusTheSignalAndLeavesNothing) {
    ScratchDir dir;
    // At 8000 Hz, 1000 frames are only an eighth of a second, so the run's length comes from the
    // tail, not the input.
    writeAudio(dir / "in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 8000, testTone(1000, 2, 0.25f));
    // The expected status is 128 plus the signal number: SIGTERM is 15, giving 143, and SIGINT is
    // 2, giving 130.
    for (const auto& [signal, status] : {std::pair<int, int>{SIGTERM, 143}, {SIGINT, 130}}) {
        RunOptions options;
        options.signal = signal;
        options.signalAfterMs = 300;
        // The Drone module with a 3600 s tail keeps the render busy far past the 300 ms at which
        // the signal arrives, so the signal always lands mid-render.
        const auto run = runKelvorn({"render", dir / "in.wav", dir / "out.wav", "--plugin", fakeModule("Drone"), "--tail",
                                     "3600"},
                                    options);
        EXPECT_EQ(run.status, status) << run.err;
        EXPECT_EQ(run.errLines(), 1) << run.err;
        EXPECT_NE(run.err.find("kelvorn: error: interrupted; no output was written"), std::string::npos) << run.err;
        // Only in.wav remains: an interrupted render must not leave a partial or temporary output
        // behind.
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.wav"}));
    }
}

// Once, "--tail" said "3 s" where the window is 132300 frames, and the
// usage line showed "[files(1x)]".
TEST(Texts, HelpSaysWhatTheCommandDoes) {
    // The render subcommand's own help is checked for both usage forms, one output file or several
    // inputs into a folder.
    const auto run = runKelvorn({"render", "--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("Usage: kelvorn render [IN] OUT [options]\n       kelvorn render IN... -o FOLDER [options]"),
              std::string::npos)
        << run.out;
    // Any "files(" text in the help would be a raw argument-parser placeholder leaking into the
    // usage line.
    EXPECT_EQ(run.out.find("files("), std::string::npos) << run.out;
    // The exit statuses are listed.
    const auto top = runKelvorn({"--help"});
    // The top-level help, not the subcommand's, lists the exit statuses.
    EXPECT_NE(top.out.find("Exit status: 0 done; 1 a job failed"), std::string::npos) << top.out;
    EXPECT_NE(top.out.find("2 a malformed command line"), std::string::npos) << top.out;
    // The quiet that ends a tail is counted in seconds at every rate.
    EXPECT_NE(run.out.find("-90 dBFS for 3 s (Kelvorn: or as long as its delays add up to)"), std::string::npos)
        << run.out;
}

// Once, info showed delays at 44.1 kHz only.
TEST(Texts, InfoShowsDelaysAtTheRateAskedForAndInSamples) {
    // Program "Echo" at 48 kHz: 0.7725625 s × 48000 = 37083 samples, so the millisecond display
    // follows the rate asked for while the sample count is exact.
    auto run = runKelvorn({"info", "--program", "Echo", "--rate", "48000"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Sample rate:    48000 Hz"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("   2   W1Delay           0.560594  772.5625      ms (37083 samples)\n"), std::string::npos)
        << run.out;
    run = runKelvorn({"info", "--plugin", gain()});
    ASSERT_EQ(run.status, 0) << run.err;
    // A module other than Kelvorn gets no sample counts, because the command only knows how
    // Kelvorn's own parameters map to delays.
    EXPECT_EQ(run.out.find("samples"), std::string::npos) << run.out;  // only Kelvorn's delays are known
}

TEST(Stdio, StandardInputAndOutput) {
    ScratchDir dir;
    // The tone is 3000 frames of interleaved stereo; its samples serve below to check the rendered
    // output frame by frame.
    const auto in = testTone(3000, 2, 0.25f);
    writeAudio(dir / "in.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 48000, in);
    // From a file as standard input, and from a pipe (kept in a temporary file).
    RunOptions fromFile;
    fromFile.stdinPath = dir / "in.flac";
    // A seekable file on stdin with "-" as input; "--tail 0" keeps the output the same length as
    // the input.
    auto run = runKelvorn({"render", "-", dir / "out.wav", "--plugin", gain(), "--tail", "0"}, fromFile);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("from standard input"), std::string::npos) << run.out;
    auto out = readAudio(dir / "out.wav");
    EXPECT_EQ(out.frames(), 3000);
    // Although the input is FLAC, the output named .wav is WAV, with the input's 16-bit sample
    // type kept.
    EXPECT_EQ(out.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    // A FIFO is not seekable, which forces the command to copy standard input to a temporary file
    // before decoding it.
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    // Opening a FIFO for writing blocks until a reader opens it, so the writer must run on its own
    // thread while kelvorn reads the other end.
    std::thread writer([&] {
        std::ofstream p(dir / "pipe", std::ios::binary);
        p << fileBytes(dir / "in.flac");
    });
    RunOptions fromPipe;
    fromPipe.stdinPath = dir / "pipe";
    run = runKelvorn({"render", "-", "-", "--plugin", gain(), "--tail", "0", "--json"}, fromPipe);
    // Joined only after the run, since the writer cannot finish until kelvorn has opened and
    // drained the pipe.
    writer.join();
    ASSERT_EQ(run.status, 0) << run.err;
    // Audio on stdout: the JSON summary goes to stderr; WAV with the input's sample type.
    EXPECT_EQ(run.out.compare(0, 4, "RIFF"), 0);
    // With audio on stdout, the --json summary has to go to stderr so the two streams stay
    // separate.
    Json summary = parseJson(run.err);
    ASSERT_TRUE(summary.is_object()) << run.err;
    const auto keys = keysOf(summary);
    // The key order is part of the format: "output" first, then "input", as keysOf returns them in
    // document order.
    ASSERT_GE(keys.size(), 2u) << run.err;
    EXPECT_EQ(keys[0], "output");
    EXPECT_EQ(keys[1], "input");
    EXPECT_EQ(summary["output"], "standard output");
    EXPECT_EQ(summary["input"], "standard input");
    // The captured stdout bytes are written to a file so readAudio can decode them like any other
    // WAV.
    std::ofstream(dir / "got.wav", std::ios::binary) << run.out;
    out = readAudio(dir / "got.wav");
    EXPECT_EQ(out.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    EXPECT_EQ(out.info.samplerate, 48000);
    ASSERT_EQ(out.frames(), 3000);
    // The Gain module's default doubles the signal; in interleaved stereo, frame 100 channel 1 is
    // sample 2 × 100 + 1 = 201 of the input.
    EXPECT_NEAR(out.at(100, 1), 2.0f * in[201], 1e-4f);
    // An empty standard input holds no audio.
    run = runKelvorn({"render", "-", dir / "x.wav", "--plugin", gain()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot read input 'standard input'"), std::string::npos) << run.err;
}

TEST(Folder, SeveralInputsIntoAFolderUnderTheSameNames) {
    ScratchDir dir;
    // The two inputs differ in container, sample type, channel count and rate, so each output must
    // keep its own input's properties.
    writeAudio(dir / "a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, kRate, testTone(1000, 2, 0.25f));
    writeAudio(dir / "b.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 1, 48000, testTone(2000, 1, 0.25f));
    const std::vector<std::string> args{"render", dir / "a.wav", dir / "b.flac", "-o", dir / "out", "--plugin", gain(),
                                        "--tail", "0"};
    auto run = runKelvorn(args);
    ASSERT_EQ(run.status, 0) << run.err;
    // One summary line per input on stdout: two inputs, two lines.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 2) << run.out;
    EXPECT_EQ(readAudio(dir / "out/a.wav").frames(), 1000);
    EXPECT_EQ(readAudio(dir / "out/b.flac").info.format, SF_FORMAT_FLAC | SF_FORMAT_PCM_24);
    // An existing output is replaced only with --overwrite; each is said.
    const std::string before = fileBytes(dir / "out/b.flac");
    std::ofstream(dir / "out/a.wav") << "keep me";
    // The same command again meets two existing outputs: it fails with status 1 and one error line
    // for each.
    run = runKelvorn(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errLines(), 2) << run.err;
    EXPECT_NE(run.err.find("output '" + (dir / "out/a.wav") + "' exists; --overwrite replaces it"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("output '" + (dir / "out/b.flac") + "' exists; --overwrite replaces it"), std::string::npos) << run.err;
    // The file written by hand is untouched, so a refused output is never even partly replaced.
    EXPECT_EQ(fileBytes(dir / "out/a.wav"), "keep me");
    auto withOverwrite = args;
    withOverwrite.push_back("--overwrite");
    run = runKelvorn(withOverwrite);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readAudio(dir / "out/a.wav").frames(), 1000);
    // Identical bytes after rerendering b.flac mean the same input and settings give the same
    // output.
    EXPECT_EQ(fileBytes(dir / "out/b.flac"), before);
    // --format names the container: the names take its extension.
    run = runKelvorn({"render", dir / "a.wav", dir / "b.flac", "-o", dir / "float", "--plugin", gain(), "--tail", "0",
                      "--format", "wavfloat", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readAudio(dir / "float/b.wav").info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    // For several inputs --json prints an array of summaries, each beginning with its "output"
    // key.
    Json entries = parseJson(run.out);
    ASSERT_TRUE(entries.is_array() && !entries.empty()) << run.out;
    EXPECT_EQ(keysOf(entries[0]).at(0), "output") << run.out;
    // render IN OUT keeps replacing OUT.
    run = runKelvorn({"render", dir / "a.wav", dir / "out/a.wav", "--plugin", gain(), "--tail", "0"});
    EXPECT_EQ(run.status, 0) << run.err;
}

// A batch renders every input it can: each failure is one line (and an
// entry with its error in --json), and the status says that one failed.
TEST(Folder, ABatchGoesOnPastBadInputsAndFailsAtTheEnd) {
    ScratchDir dir;
    writeAudio(dir / "a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, kRate, testTone(1000, 2, 0.25f));
    writeAudio(dir / "c.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, kRate, testTone(1500, 2, 0.25f));
    // A zero-byte file: it exists but holds no audio.
    std::ofstream(dir / "empty.wav").close();
    std::ofstream(dir / "text.wav") << "not audio";
    // An input in a container kelvorn does not write becomes WAV.
    writeAudio(dir / "d.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 2, kRate, testTone(2000, 2, 0.25f));
    // Six inputs: three readable (a.wav, c.wav, d.mp3) and three that fail in different ways
    // (missing, empty, not audio).
    const std::vector<std::string> args{"render", dir / "a.wav", dir / "missing.wav", dir / "empty.wav", dir / "text.wav",
                                        dir / "c.wav", dir / "d.mp3", "-o", dir / "out", "--plugin", gain(), "--tail", "0",
                                        "--json"};
    auto run = runKelvorn(args);
    EXPECT_EQ(run.status, 1);
    // Three unreadable inputs, three error lines; the three good ones are still rendered.
    EXPECT_EQ(run.errLines(), 3) << run.err;
    for (const char* bad : {"missing.wav", "empty.wav", "text.wav"})
        EXPECT_NE(run.err.find("kelvorn: error: cannot read input '" + dir / bad + "'"), std::string::npos) << run.err;
    EXPECT_EQ(readAudio(dir / "out/a.wav").frames(), 1000);
    EXPECT_EQ(readAudio(dir / "out/c.wav").frames(), 1500);
    // The MP3 input comes out as d.wav with 24-bit PCM samples.
    EXPECT_EQ(readAudio(dir / "out/d.wav").info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
    // Only the three good inputs produced files, so a failed input leaves nothing in the output
    // folder.
    EXPECT_EQ(ScratchDir::listing(dir / "out"), (std::vector<std::string>{"a.wav", "c.wav", "d.wav"}));
    Json entries = parseJson(run.out);
    ASSERT_TRUE(entries.is_array()) << run.out;
    // One object per input, none nested.
    ASSERT_EQ(entries.size(), 6u) << run.out;
    bool missingSaid = false;
    for (auto& entry : entries) {
        ASSERT_TRUE(entry.is_object()) << run.out;
        EXPECT_EQ(keysOf(entry).at(0), "output") << run.out;
        // No value inside an entry may itself be an object, so each entry stays flat.
        for (const auto& value : entry) EXPECT_FALSE(value.is_object()) << run.out;
        // The entry for the missing file has exactly the keys output, input and error, in that
        // order, and its error text starts the same way as the stderr line.
        missingSaid = missingSaid || (keysOf(entry) == std::vector<std::string>{"output", "input", "error"} &&
                                      entry["input"] == dir / "missing.wav" &&
                                      entry["error"].get<std::string>().rfind("cannot read input", 0) == 0);
    }
    EXPECT_TRUE(missingSaid) << run.out;
    // Rerun: the outputs written are not replaced, and the others still fail.
    run = runKelvorn(args);
    EXPECT_EQ(run.status, 1);
    // Six lines on the rerun: the three unreadable inputs again, plus the three outputs a, c and d
    // that now exist.
    EXPECT_EQ(run.errLines(), 6) << run.err;
    EXPECT_NE(run.err.find("output '" + dir / "out/c.wav" + "' exists; --overwrite replaces it"), std::string::npos) << run.err;
}

// What a sox user types gets the plain answer: a misspelt command is named,
// an option given twice takes its last value, parse errors point to the
// command's own help, an empty input says so, a folder that is not there
// fails, and parameters go by number as info lists them.
TEST(ExitStatus, SmallConventionsHold) {
    ScratchDir dir;
    writeAudio(dir / "in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, kRate, testTone(500, 2, 0.25f));
    // An empty input is left in the folder so that one case can show the message for a file with
    // no audio.
    std::ofstream(dir / "empty.wav").close();
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    } cases[] = {
        {{"rendr", "in.wav", "out.wav"}, 2, "unknown command 'rendr': choose render, info, preset or list"},
        {{"render", "in.wav", "out.wav", "--bogus"}, 2, "(kelvorn render --help shows the usage)"},
        {{"--bogus", "render"}, 2, "unknown option '--bogus' (kelvorn --help shows the usage"},
        {{"render", "in.wav", "out.wav", "--jobs", "0"}, 2, "--jobs wants a whole number from 1 to 64, got '0'"},
        {{"preset", "save", "x.fxp", "--bogus"}, 2, "(kelvorn preset save --help shows the usage)"},
        {{"render", "empty.wav", "out.wav"}, 1, "cannot read input 'empty.wav': it is empty"},
        {{"list", "nowhere"}, 1, "cannot list folder 'nowhere': No such file or directory"},
        {{"list", "in.wav"}, 1, "cannot list folder 'in.wav': it is not a folder"},
        {{"render", "in.wav", "out.wav", "--set", "9=0.5"}, 2, "no parameter named '9'"},
    };
    for (const auto& c : cases) {
        // Each case runs with the scratch folder as the current folder, so the relative names
        // above resolve inside it.
        const auto run = runKelvorn(c.args, dir.path);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.errLines(), 1) << run.err;
        EXPECT_NE(run.err.find("kelvorn: error: "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // Both kinds of failure, status 1 and status 2, leave no out.wav behind.
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"empty.wav", "in.wav"}));
    }
    // The last of a repeated option counts; a parameter by number is the one info lists there.
    auto run = runKelvorn({"render", "in.wav", "out.wav", "--plugin", gain(), "--program", "0", "--program", "Unity",
                           "--tail", "1", "--tail", "0", "--set", "0=0.125"}, dir.path);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto out = readAudio(dir / "out.wav");
    // 500 frames, the input's length exactly, show that the last "--tail 0" won over "--tail 1".
    ASSERT_EQ(out.frames(), 500);
    EXPECT_FLOAT_EQ(out.at(100, 0), 0.5f * readAudio(dir / "in.wav").at(100, 0));  // Gain 0.125: x4 of it
    // "--" anywhere: what follows it are names, whatever they look like.
    for (const auto& args : {std::vector<std::string>{"render", "--plugin", gain(), "in.wav", "--", "-n.wav"},
                             std::vector<std::string>{"render", "--plugin", gain(), "--", "in.wav", "-n.wav"},
                             std::vector<std::string>{"render", "in.wav", "--plugin", gain(), "-n.wav", "--"}}) {
        // Removing the file first ensures that its existence afterwards can only come from this
        // run.
        std::filesystem::remove(dir / "-n.wav");
        run = runKelvorn(args, dir.path);
        const bool named = args.back() != "--";  // before "--", -n.wav is the option -n
        EXPECT_EQ(run.status, named ? 0 : 2) << run.err;
        // In the third command "--" comes last, so "-n.wav" is parsed as the option -n and the run
        // ends with status 2, writing nothing.
        EXPECT_EQ(std::filesystem::exists(dir / "-n.wav"), named) << run.err;
    }
}

// -n renders and reports without writing; --gain and --norm set the
// output's level; -v says what was chosen.
TEST(Scripting, NullGainNormAndVerbose) {
    ScratchDir dir;
    const auto tone = testTone(6000, 2, 0.25f);
    writeAudio(dir / "in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, kRate, tone);
    // Program "Unity" replaces the Gain module's default doubling, so these levels depend only on
    // the input and the options under test.
    const std::vector<std::string> unity{"--plugin", gain(), "--program", "Unity", "--tail", "0"};
    // The module options are appended after the test's own arguments, so an option such as -n ends
    // up before --plugin.
    auto with = [&](std::vector<std::string> args) {
        args.insert(args.end(), unity.begin(), unity.end());
        return runKelvorn(args, dir.path);
    };
    auto run = with({"render", "in.wav", "-n", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    Json summary = parseJson(run.out);
    ASSERT_TRUE(summary.is_object()) << run.out;
    EXPECT_EQ(summary["output"], "nothing (--null)") << run.out;
    // A tone of amplitude 0.25 at unity gain peaks at 20·log10(0.25) ≈ -12.04 dBFS, rounded to two
    // decimals.
    EXPECT_EQ(summary["peak_dbfs"], -12.04) << run.out;
    run = with({"render", "in.wav", "--null"});
    // 6000 frames at 44100 Hz last 0.136 s, which shows as 0.14 s.
    EXPECT_NE(run.out.find("rendered in.wav (2 channels, 44100 Hz, 0.14 s including a 0.00 s tail), peak -12.04 dBFS; "
                           "nothing written (--null)"), std::string::npos) << run.out;
    // Neither form of --null creates a file.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.wav"});
    float peak = 0;
    // The input's true peak is measured, so the expected levels follow from it: -6 dB multiplies
    // it by about 0.501 and +6 dB by about 1.995.
    for (float x : tone) peak = std::max(peak, std::fabs(x));
    struct Case {
        std::vector<std::string> options;
        double level;  // of the output's peak
        const char* format;
    } cases[] = {
        {{"--gain", "-6"}, peak * std::pow(10.0, -6.0 / 20), "wavfloat"},
        {{"--gain", "+6dB"}, peak * std::pow(10.0, 6.0 / 20), "wavfloat"},
        {{"--norm"}, 1.0, "wavfloat"},
        {{"--norm=-3"}, std::pow(10.0, -3.0 / 20), "wavfloat"},
        {{"--norm"}, 1.0 - 2.0 / 32768, "wav16"},  // room for the dither: nothing clips
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"render", "in.wav", "out.wav", "--format", c.format};
        args.insert(args.end(), c.options.begin(), c.options.end());
        run = with(args);
        ASSERT_EQ(run.status, 0) << run.err;
        // No line on stderr, so none of these levels triggers a clipping warning.
        EXPECT_EQ(run.err, "") << c.options[0];
        float got = 0;
        for (float x : readAudio(dir / "out.wav").samples) got = std::max(got, std::fabs(x));
        // A 16-bit output is allowed one quantisation step, 1/32768, of error; a float output must
        // match to 1e-6.
        EXPECT_NEAR(got, c.level, std::string(c.format) == "wav16" ? 1.0 / 32768 : 1e-6) << c.options[0];
    }
    // --norm before the names takes none of them as its level.
    run = with({"render", "--norm", "in.wav", "out.wav", "--format", "wavfloat"});
    ASSERT_EQ(run.status, 0) << run.err;
    RunOptions fromStdin;
    fromStdin.stdinPath = dir / "in.wav";
    fromStdin.cwd = dir.path;
    // Standard input can only be read once, and --norm needs to read its input twice.
    run = runKelvorn({"render", "-", "out.wav", "--norm"}, fromStdin);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("--norm reads the input twice: give a file, not standard input"), std::string::npos) << run.err;
    // --gain and --norm both set the output level, so asking for both is a usage error, status 2.
    run = with({"render", "in.wav", "out.wav", "--gain", "-3", "--norm"});
    EXPECT_EQ(run.status, 2);
    run = with({"render", "in.wav", "out.wav", "-v", "--format", "wav16"});
    ASSERT_EQ(run.status, 0) << run.err;
    // -v writes four lines to stderr: plug-in, input, output and tail.
    EXPECT_EQ(run.errLines(), 4) << run.err;
    for (const char* said : {"kelvorn: plug-in: Fake Gain (program 1 \"Unity\")", "kelvorn: input: in.wav (WAV",
                             "kelvorn: output: out.wav (WAV (Microsoft), Signed 16 bit PCM, rounded with TPDF dither)",
                             "kelvorn: tail: 0.00 s"})
        EXPECT_NE(run.err.find(said), std::string::npos) << run.err;
}

TEST(Scripting, JsonQuietAndVersion) {
    ScratchDir dir;
    writeAudio(dir / "in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, kRate, testTone(5000, 2, 0.8f));
    // No --program here, so the Gain module's default doubling applies: 0.8 × 2 = 1.6, and
    // 20·log10(1.6) ≈ 4.08 dB over full scale.
    auto run = runKelvorn({"render", dir / "in.wav", dir / "out.wav", "--plugin", gain(), "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    Json summary = parseJson(run.out);
    ASSERT_TRUE(summary.is_object()) << run.out;
    EXPECT_EQ(keysOf(summary).at(0), "output");
    EXPECT_EQ(summary["output"], dir / "out.wav");
    EXPECT_EQ(summary["peak_dbfs"], 4.08) << run.out;
    EXPECT_EQ(summary["over_full_scale_db"], 4.08) << run.out;
    EXPECT_EQ(summary["clipped"], true) << run.out;
    EXPECT_EQ(summary["tail_seconds"], 0) << run.out;
    EXPECT_EQ(summary["tail_cap_hit"], false) << run.out;
    EXPECT_EQ(summary["frames"], 5000) << run.out;
    ASSERT_TRUE(summary["warnings"].is_array() && !summary["warnings"].empty()) << run.out;
    // The warning rounds the same 4.08 dB excess to one decimal place.
    EXPECT_EQ(summary["warnings"][0].get<std::string>().rfind("the output went 4.1 dB over full scale", 0), 0u)
        << run.out;
    // The summary for one output is a single line of JSON.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1);
    EXPECT_EQ(summary["non_finite_samples"], false) << run.out;
    // No level in dBFS: silence, or samples that are not numbers, told apart.
    std::vector<float> nan(2 * 100, 0.0f);
    // Sample 60 is frame 30, left channel; every other sample is zero, so apart from the NaN the
    // file is silent.
    nan[60] = NAN;
    writeAudio(dir / "nan.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, kRate, nan);
    writeAudio(dir / "silence.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, kRate, std::vector<float>(2 * 100, 0.0f));
    for (const auto& [input, nonFinite] : {std::pair<std::string, bool>{"silence.wav", false}, {"nan.wav", true}}) {
        run = runKelvorn({"render", dir / input, "-n", "--plugin", gain(), "--tail", "0", "--json"});
        ASSERT_EQ(run.status, 0) << run.err;
        summary = parseJson(run.out);
        // Silence has no level in dBFS, so the peak is null; the non_finite_samples flag is what
        // tells the NaN file apart from silence.
        EXPECT_TRUE(summary["peak_dbfs"].is_null()) << run.out;
        EXPECT_EQ(summary["non_finite_samples"], nonFinite) << run.out;
    }
    // With -q and the Unity program nothing clips, so neither stream gets a line.
    run = runKelvorn({"render", dir / "in.wav", dir / "out.wav", "--plugin", gain(), "-q", "--program", "Unity"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    for (const char* flag : {"--version", "-V"}) {
        run = runKelvorn({flag});
        EXPECT_EQ(run.status, 0);
        // The release version, the commit when built from git, libsndfile's version.
        EXPECT_EQ(run.out.rfind(std::string("kelvorn ") + KELVORN_VERSION + " (", 0), 0u) << run.out;
        // The parenthesis must close with libsndfile's own version string.
        EXPECT_TRUE(run.out.ends_with(std::string(sf_version_string()) + ")\n")) << run.out;
    }
    run = runKelvorn({"info", "--json", "--program", "Echo"});
    ASSERT_EQ(run.status, 0) << run.err;
    Json info = parseJson(run.out);
    ASSERT_TRUE(info.is_object()) << run.out;
    EXPECT_EQ(info["unique_id_text"], "QOVl");
    // Program "Echo" is reported as number 3.
    EXPECT_EQ(info["current_program"], 3);
    // 840.8843 ms × 44.1 samples per ms is the same 37083 samples as the 48 kHz display above, so
    // the display changes with the rate while the sample count does not.
    const Json w1Delay = {{"index", 2}, {"name", "W1Delay"}, {"value", 0.560594022}, {"display", "840.8843"},
                          {"label", "ms"}, {"delay_samples", 37083}};
    const auto& parameters = info["parameters"];
    // The parameter must appear with exactly these fields and values; matching field by field
    // keeps the test from depending on its position in the list.
    EXPECT_NE(std::find(parameters.begin(), parameters.end(), w1Delay), parameters.end()) << run.out;
}

// A package puts the command in /usr/bin and the module in its own folder,
// /usr/lib/vst/kelvorn; a build tree has them side by side. Without
// --plugin the command finds the module in each layout, and says where it
// looked when there is none.
TEST(DefaultModule, FoundBesideTheCommandOrWhereAnInstallPutsIt) {
    namespace fs = std::filesystem;
    ScratchDir dir;
    // The built binary is copied into each layout, together with the Kelvorn.so that lies beside
    // it in the build folder.
    const fs::path built = kelvornExe();
    const std::pair<std::string, std::string> layouts[] = {
        {"build/kelvorn", "build/Kelvorn.so"},
        {"usr/bin/kelvorn", "usr/lib/vst/kelvorn/Kelvorn.so"},
        {"local/bin/kelvorn", "local/lib/vst/Kelvorn.so"},
    };
    for (const auto& [exe, module] : layouts) {
        // Both parent folders are created first, since copy_file does not create missing folders.
        for (const fs::path& copy : {fs::path(dir / exe), fs::path(dir / module)}) fs::create_directories(copy.parent_path());
        fs::copy_file(built, dir / exe);
        fs::copy_file(built.parent_path() / "Kelvorn.so", dir / module);
        RunOptions options;
        options.executable = dir / exe;
        // No --plugin, so the copy has to find its module on its own from where it is.
        const auto run = runKelvorn({"info", "--json"}, options);
        ASSERT_EQ(run.status, 0) << exe << ": " << run.err;
        // The unique ID text confirms that the module found is Kelvorn.
        EXPECT_EQ(parseJson(run.out)["unique_id_text"], "QOVl") << exe;
    }
    // A binary with no module anywhere in its layout.
    fs::create_directories(dir / "alone/bin");
    fs::copy_file(built, dir / "alone/bin/kelvorn");
    RunOptions options;
    options.executable = dir / "alone/bin/kelvorn";
    const auto run = runKelvorn({"info"}, options);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("kelvorn: error: cannot find Kelvorn.so for " + dir / "alone/bin/kelvorn"), std::string::npos)
        << run.err;
    // The error lists the folders it searched, separated by commas, one of them relative to the
    // binary's own location.
    EXPECT_NE(run.err.find(dir / "alone/lib/vst/kelvorn, "), std::string::npos) << run.err;
}

TEST(List, ModulesWithTheirIdentityAndTheUnloadableOnes) {
    const auto run = runKelvorn({"list", fakes()});
    ASSERT_EQ(run.status, 0) << run.err;
    // Each module is expected as its path on one line and an indented description below it,
    // whether it loaded or not.
    for (const std::string& line :
         {fakes() + "/FakeEcho.so\n    Fake Echo (no vendor), unique ID 'FakE' (1180789573), 2 in, 2 out\n",
          fakes() + "/FakeOutputs26.so\n    Fake Outputs26 (no vendor), unique ID 'FakO' (1180789583), 2 in, 26 out\n",
#if defined(__SANITIZE_ADDRESS__)
          // The sanitizer reports the crash itself and exits with status 1.
          fakes() + "/FakeCrashOnLoad.so\n    unloadable: ",
#else
          fakes() + "/FakeCrashOnLoad.so\n    unloadable: crashed while loading (SIGSEGV)\n",
#endif
          fakes() + "/FakeNoEntry.so\n    unloadable: plug-in module '" + fakes() +
              "/FakeNoEntry.so' has no VSTPluginMain or main entry point\n"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
    const auto json = runKelvorn({"list", fakes(), "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
#if !defined(__SANITIZE_ADDRESS__)
    // Under AddressSanitizer the crashing module's report differs, so the JSON check is made only
    // in other builds.
    Json modules = parseJson(json.out);
    ASSERT_TRUE(modules.is_array()) << json.out;
    const Json crashed = {{"loadable", false}, {"error", "crashed while loading (SIGSEGV)"}};
    EXPECT_NE(std::find_if(modules.begin(), modules.end(),
                           [&](const Json& m) {
                               // A module that cannot be loaded has exactly path, loadable and
                               // error, in that order, with no identity fields.
                               return keysOf(m) == std::vector<std::string>{"path", "loadable", "error"} &&
                                      m["loadable"] == crashed["loadable"] && m["error"] == crashed["error"];
                           }),
              modules.end())
        << json.out;
#endif
}

TEST(List, PluginByNameOrUniqueIdFromTheList) {
    ScratchDir dir;
    writeAudio(dir / "in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, kRate, testTone(1000, 2, 0.25f));
    RunOptions options;
    // VST_PATH names the folder of fake modules and HOME the scratch folder, so the name lookup
    // runs in a known environment.
    options.env = {"VST_PATH=" + fakes(), "HOME=" + dir.path};
    // The same module is named three ways: its display name, its unique ID text and its file name
    // without the extension.
    for (std::string name : {"Fake Echo", "FakE", "FakeEcho"}) {
        const auto run = runKelvorn({"render", dir / "in.wav", dir / "out.wav", "--plugin", name}, options);
        ASSERT_EQ(run.status, 0) << name << ": " << run.err;
        // 1000 input frames come out as 2000, the second thousand being the echo's tail.
        EXPECT_EQ(readAudio(dir / "out.wav").frames(), 2000) << name;  // the echo's tail
    }
    // Two modules of one folder with the same name: name one by its path.
    const auto run = runKelvorn({"info", "--plugin", "FakG"}, options);
    EXPECT_EQ(run.status, 1);
    // A name that fits several modules is refused with status 1, and the message gives how many it
    // matched.
    EXPECT_NE(run.err.find("--plugin 'FakG' matches 3 modules"), std::string::npos) << run.err;
}
