// SPDX-License-Identifier: ISC
// Several inputs at once: -j renders them on several threads with the bytes,
// messages and JSON of one at a time, and kelvorn processes that share a
// new output folder never fail for making it at the same moment.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <thread>

#include "KelvornRun.h"

namespace {

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

}  // namespace

// Kelvorn's own module ("Echo", the tail until quiet), inputs of different
// shapes and two that fail among them: every -j gives the same files, the
// same lines in the same order and the same JSON array.
TEST(Parallel, JobsAtOnceGiveTheBytesAndMessagesOfOneAtATime) {
    ScratchDir dir;
    std::vector<std::string> inputs;
    for (int i = 0; i < 6; ++i) {
        const std::string name = dir / ("in" + std::to_string(i) + (i % 2 ? ".flac" : ".wav"));
        const int format = i % 2 ? SF_FORMAT_FLAC | SF_FORMAT_PCM_16 : SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        writeAudio(name, format, 1 + i % 2, 8000, testTone(400 + 300 * i, 1 + i % 2, 0.25f));
        inputs.push_back(name);
    }
    std::ofstream(dir / "text.wav") << "not audio";
    inputs.insert(inputs.begin() + 2, dir / "missing.wav");
    inputs.insert(inputs.begin() + 5, dir / "text.wav");
    struct Outcome {
        KelvornRun run;
        std::string folder;
    };
    std::vector<Outcome> outcomes;
    for (const std::string jobs : {"1", "3", ""}) {
        const std::string folder = dir / ("out" + jobs);
        std::vector<std::string> args = inputs;
        args.insert(args.begin(), "render");
        for (const char* a : {"--program", "Echo", "--json", "-o"}) args.push_back(a);
        args.push_back(folder);
        if (!jobs.empty()) args.insert(args.end(), {"-j", jobs});
        outcomes.push_back({runKelvorn(args), folder});
    }
    const Outcome& serial = outcomes.front();
    ASSERT_EQ(serial.run.status, 1) << serial.run.err;
    // Two errors, among the warnings of tails cut at the cap.
    std::size_t errors = 0;
    for (auto at = serial.run.err.find("kelvorn: error: "); at != std::string::npos;
         at = serial.run.err.find("kelvorn: error: ", at + 1))
        ++errors;
    ASSERT_EQ(errors, 2u) << serial.run.err;
    const Json entries = parseJson(serial.run.out);
    ASSERT_EQ(entries.size(), inputs.size()) << serial.run.out;
    for (std::size_t i = 0; i < inputs.size(); ++i) EXPECT_EQ(entries[i]["input"], inputs[i]) << serial.run.out;
    for (const auto& other : outcomes) {
        SCOPED_TRACE(other.folder);
        EXPECT_EQ(other.run.status, 1);
        EXPECT_EQ(replaced(other.run.out, other.folder, serial.folder), serial.run.out);
        EXPECT_EQ(replaced(other.run.err, other.folder, serial.folder), serial.run.err);
        const auto names = ScratchDir::listing(other.folder);
        ASSERT_EQ(names, ScratchDir::listing(serial.folder));
        for (const auto& name : names)
            EXPECT_EQ(fileBytes(other.folder + "/" + name), fileBytes(serial.folder + "/" + name)) << name;
    }
}

// Processes that render into one new folder each make it when they first
// write; whoever comes second finds it made, which is as good. A folder
// whose every input fails is not made at all.
TEST(Parallel, ProcessesSharingANewFolderNeverTripOverEachOther) {
    ScratchDir dir;
    constexpr int kProcesses = 6;
    for (int i = 0; i < kProcesses; ++i)
        writeAudio(dir / ("in" + std::to_string(i) + ".wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 8000,
                   testTone(200, 2, 0.25f));
    for (int round = 0; round < 4; ++round) {
        const std::string folder = dir / ("r" + std::to_string(round) + "/sub/deep");
        std::vector<KelvornRun> runs(kProcesses);
        std::vector<std::thread> threads;
        for (int i = 0; i < kProcesses; ++i)
            threads.emplace_back([&, i] {
                runs[i] = runKelvorn({"render", dir / ("in" + std::to_string(i) + ".wav"), "-o", folder, "--plugin",
                                      fakeModule("Gain"), "--tail", "0", "-q"});
            });
        for (auto& t : threads) t.join();
        for (const auto& run : runs) EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(ScratchDir::listing(folder).size(), static_cast<std::size_t>(kProcesses));
    }
    auto run = runKelvorn({"render", dir / "missing.wav", dir / "in0.wav.gone", "-o", dir / "never/made", "--plugin",
                           fakeModule("Gain")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errLines(), 2) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "never"));
    // Something else in the folder's place is said plainly, errno or not.
    std::ofstream(dir / "file") << "x";
    run = runKelvorn({"render", dir / "in0.wav", "-o", dir / "file", "--plugin", fakeModule("Gain")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("kelvorn: error: output folder '" + dir / "file" + "' exists and is not a folder"),
              std::string::npos)
        << run.err;
    run = runKelvorn({"render", dir / "in0.wav", "-o", dir / "file/sub", "--plugin", fakeModule("Gain")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("file/sub/in0.wav': Not a directory"), std::string::npos) << run.err;
}

// A stop in a folder says how many outputs are in place: here the first
// input's, while kelvorn waits for a FIFO that nobody writes.
TEST(Parallel, AStopSaysHowManyOutputsWereWritten) {
    ScratchDir dir;
    writeAudio(dir / "a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 8000, testTone(200, 2, 0.25f));
    ASSERT_EQ(mkfifo((dir / "b.wav").c_str(), 0600), 0);
    for (const char* jobs : {"1", "2"}) {
        RunOptions options;
        options.signalAfterMs = 500;
        options.signal = SIGINT;
        const std::string folder = dir / ("out" + std::string(jobs));
        const auto run = runKelvorn({"render", dir / "a.wav", dir / "b.wav", "-o", folder, "--plugin", fakeModule("Gain"),
                                     "--tail", "0", "-q", "-j", jobs},
                                    options);
        EXPECT_EQ(run.status, 130);
        EXPECT_EQ(run.err, "kelvorn: error: interrupted; 1 of 2 outputs were written, the others not\n");
        EXPECT_EQ(ScratchDir::listing(folder), std::vector<std::string>{"a.wav"});
    }
}
