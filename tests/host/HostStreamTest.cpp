// SPDX-License-Identifier: ISC
// Pipes stream: WAV into a pipe is written as it is rendered, with the
// header's lengths as streaming tools write an unknown length, and a pipe
// on standard input or a named FIFO is read as it comes (formats that need
// seeking are kept in a temporary file first); a reader that goes away ends
// the command quietly with 141, as SIGPIPE would.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <thread>

#include "KelvornRun.h"

namespace {

constexpr int kRate = 44100;

std::uint32_t le32(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}
std::uint16_t le16(const std::string& b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

// Reads from `fd` until `wanted` bytes came, the writer closed, or nothing
// came for a long while (a render that holds its output back until the end
// would hang the test otherwise).
std::string readSome(int fd, std::size_t wanted) {
    std::string got;
    char buffer[65536];
    while (got.size() < wanted) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 60000) <= 0) break;
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
}

}  // namespace

TEST(Stream, AudioComesOutWhileTheInputIsStillComingIn) {
    signal(SIGPIPE, SIG_IGN);  // a failed render closes the pipe the feeder writes into
    ScratchDir dir;
    ASSERT_EQ(mkfifo((dir / "in").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((dir / "out").c_str(), 0600), 0);
    // One second of a 16-bit stereo WAV, then more only once audio came out.
    writeAudio(dir / "first.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, kRate, testTone(kRate, 2, 0.25f));
    std::string wav = fileBytes(dir / "first.wav");
    for (const std::size_t at : {std::size_t{4}, std::size_t{40}}) std::memset(&wav[at], 0xFF, 4);  // length unknown
    KelvornRun run;
    RunOptions options;
    options.stdinPath = dir / "in";
    std::thread kelvorn([&] {
        run = runKelvorn({"render", "-", dir / "out", "--plugin", fakeModule("Gain"), "--program", "Unity", "--tail", "0"},
                         options);
    });
    std::promise<void> audioCame;
    std::thread feeder([&, cameBack = audioCame.get_future()]() mutable {
        const int in = open((dir / "in").c_str(), O_WRONLY);
        if (in < 0) return;
        const std::string more(4 * kRate, '\0');
        const bool first = write(in, wav.data(), wav.size()) == static_cast<ssize_t>(wav.size());
        // Waits (at most a minute) for audio to come out before the rest goes in.
        if (first) cameBack.wait_for(std::chrono::seconds(60));
        if (first && write(in, more.data(), more.size()) != static_cast<ssize_t>(more.size())) {}
        close(in);
    });
    const int out = open((dir / "out").c_str(), O_RDONLY);
    ASSERT_GE(out, 0);
    std::string got = readSome(out, 44 + 4 * 8192);
    EXPECT_GE(got.size(), 44u + 4 * 8192) << "no audio came out before the input ended";
    audioCame.set_value();
    got += readSome(out, SIZE_MAX);
    close(out);
    feeder.join();
    kelvorn.join();
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.errLines(), 0) << run.err;  // no warning about the unknown length
    ASSERT_EQ(got.size(), 44u + 4u * 2 * kRate);
    EXPECT_EQ(got.substr(44, 4 * kRate), wav.substr(44)) << "unity gain gives back the 16-bit samples";
}

// Into a pipe, the header gives the length streaming tools write for an
// unknown one; standard output sent to a file gets the real lengths after.
TEST(Stream, AStreamedHeaderGivesTheLengthStreamingToolsUseForUnknown) {
    ScratchDir dir;
    writeAudio(dir / "in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, kRate, testTone(3000, 2, 0.25f));
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    struct Case {
        const char* format;
        std::uint16_t tag;
        std::uint32_t fmtSize, blockAlign;
    } cases[] = {{"wav16", 1, 16, 4}, {"wav24", 0xFFFE, 40, 6}, {"wav32", 0xFFFE, 40, 8}, {"wavfloat", 3, 18, 8}};
    for (const auto& c : cases) {
        for (const bool pipe : {true, false}) {
            SCOPED_TRACE(c.format + std::string(pipe ? " into a pipe" : " into a file"));
            std::string b;
            std::thread reader([&] {
                if (pipe) b = fileBytes(dir / "pipe");
            });
            const auto run = runKelvorn({"render", dir / "in.wav", pipe ? dir / "pipe" : "-", "--plugin",
                                         fakeModule("Gain"), "--tail", "0", "--format", c.format});
            reader.join();
            ASSERT_EQ(run.status, 0) << run.err;
            if (!pipe) b = run.out;
            ASSERT_EQ(b.compare(0, 4, "RIFF"), 0);
            EXPECT_EQ(le16(b, 20), c.tag);
            EXPECT_EQ(le32(b, 16), c.fmtSize);
            EXPECT_EQ(le16(b, 32), c.blockAlign);
            const std::size_t afterFmt = 20 + c.fmtSize;
            const bool fact = c.fmtSize > 16;
            const std::size_t data = afterFmt + (fact ? 12 : 0);
            ASSERT_EQ(b.compare(data, 4, "data"), 0);
            // Unknown: as large as can be below 0x7FFFF000 bytes, in whole frames.
            const std::uint32_t size = pipe ? 0x7FFFF000u - 0x7FFFF000u % c.blockAlign : 3000u * c.blockAlign;
            EXPECT_EQ(le32(b, data + 4), size);
            EXPECT_EQ(le32(b, 4), size + data + 8 - 8);  // RIFF's size agrees
            if (fact) {
                EXPECT_EQ(b.compare(afterFmt, 4, "fact"), 0);
                EXPECT_EQ(le32(b, afterFmt + 8), size / c.blockAlign);
            }
            EXPECT_EQ(b.size(), data + 8 + 3000u * c.blockAlign);
            std::ofstream(dir / "streamed.wav", std::ios::binary) << b;
            EXPECT_EQ(readAudio(dir / "streamed.wav").frames(), 3000);
        }
    }
}

// Through standard input and through a named FIFO, every format gives what
// the file itself gives: WAV, AIFF and AU as they come, the formats that
// libsndfile seeks in (FLAC lost its sync) kept in a temporary file first.
TEST(Stream, APipedInputGivesWhatTheFileGivesInEveryFormat) {
    ScratchDir dir;
    const auto tone = testTone(4000, 2, 0.25f);
    for (const auto& [name, format] : {std::pair<std::string, int>{"in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
                                       {"in.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24},
                                       {"in.au", SF_FORMAT_AU | SF_FORMAT_PCM_16},
                                       {"in.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
                                       {"in.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16},
                                       {"in.w64", SF_FORMAT_W64 | SF_FORMAT_FLOAT},
                                       {"in.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16}}) {
        SCOPED_TRACE(name);
        writeAudio(dir / name, format, 2, kRate, tone);
        auto run = runKelvorn({"render", dir / name, dir / "direct.wav", "--plugin", fakeModule("Gain"), "--tail", "0"});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string expected = fileBytes(dir / "direct.wav");
        for (const bool named : {false, true}) {
            SCOPED_TRACE(named ? "named FIFO" : "standard input");
            const std::string fifo = dir / (name + (named ? ".fifo" : ".pipe"));
            ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
            std::thread writer([&, file = dir / name] { std::ofstream(fifo, std::ios::binary) << fileBytes(file); });
            RunOptions options;
            options.stdinPath = named ? "/dev/null" : fifo;
            options.env = {"TMPDIR=" + dir.path};
            run = runKelvorn({"render", named ? fifo : "-", dir / "out.wav", "--plugin", fakeModule("Gain"), "--tail", "0"},
                             options);
            writer.join();
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.errLines(), 0) << run.err;
            EXPECT_EQ(fileBytes(dir / "out.wav"), expected);
        }
    }
}

TEST(Stream, AStopWhileStreamingSaysTheStreamEndsThere) {
    RunOptions options;
    options.signalAfterMs = 300;
    options.signal = SIGINT;
    const auto run = runKelvorn({"render", "-", "--plugin", fakeModule("Drone"), "--tail", "3600"}, options);
    EXPECT_EQ(run.status, 130);
    EXPECT_EQ(run.errLines(), 1) << run.err;
    EXPECT_NE(run.err.find("kelvorn: error: interrupted; the output stream ends where it stopped"), std::string::npos)
        << run.err;
    EXPECT_EQ(run.out.compare(0, 4, "RIFF"), 0);
}

// A stop during --null, or during --norm's first pass, leaves nothing
// behind: it says so, not that a stream ends there.
TEST(Stream, AStopWhileNothingIsWrittenSaysSo) {
    ScratchDir dir;
    writeAudio(dir / "in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 8000, testTone(1000, 2, 0.25f));
    for (const auto& args : {std::vector<std::string>{"render", dir / "in.wav", "-n"},
                             std::vector<std::string>{"render", dir / "in.wav", dir / "out.wav", "--norm"}}) {
        auto withDrone = args;
        withDrone.insert(withDrone.end(), {"--plugin", fakeModule("Drone"), "--tail", "3600"});
        RunOptions options;
        options.signalAfterMs = 300;
        options.signal = SIGINT;
        const auto run = runKelvorn(withDrone, options);
        EXPECT_EQ(run.status, 130);
        EXPECT_EQ(run.errLines(), 1) << run.err;
        EXPECT_NE(run.err.find("kelvorn: error: interrupted; no output was written"), std::string::npos) << run.err;
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.wav"});
    }
}

// Every output that a reader leaves early ends the same way: status 141
// and not a word, as `kelvorn list | head` always did.
TEST(Stream, AReaderThatGoesAwayEndsTheCommandQuietly) {
    ScratchDir dir;
    writeAudio(dir / "in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, kRate, testTone(5 * kRate, 2, 0.25f));
    const std::string render = "'" + kelvornExe() + "' render '" + dir / "in.wav" + "' - --plugin '" +
                               fakeModule("Gain") + "' --tail 0";
    for (const std::string& command : {render, render + " --format flac24", render + " --format wav16",
                                       "'" + kelvornExe() + "' render - --plugin '" + fakeModule("Drone") +
                                           "' --tail 3600"}) {
        SCOPED_TRACE(command);
        const std::string script = "set -o pipefail; " + command + " 2>'" + dir / "err" + "' </dev/null | head -c 1000 >/dev/null";
        const int status = std::system(("bash -c \"" + script + "\"").c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 141);
        EXPECT_EQ(fileBytes(dir / "err"), "");
    }
}
