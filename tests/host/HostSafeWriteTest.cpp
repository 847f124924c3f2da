// SPDX-License-Identifier: ISC
// Every file kelvorn writes (renders, presets, banks) goes the same safe
// way: a preset never silently replaces audio nor audio a preset, a
// write-protected file is left alone, and "-" is standard output.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "KelvornRun.h"

namespace {

// Sample rate of every audio file these tests write.
constexpr int kRate = 44100;

// Takes the arguments by value and appends "--overwrite" at the end, so a case in cases[] stays
// unchanged and can be run again without the flag.
std::vector<std::string> withOverwrite(std::vector<std::string> args) {
    args.push_back("--overwrite");
    return args;
}

}  // namespace

// Covers the three cross-kind writes: a preset or a bank saved over audio, and a render over a
// preset. Each must be refused without --overwrite and carried out with it.
TEST(SafeWrite, AFileOfTheOtherKindIsReplacedOnlyWithOverwrite) {
    ScratchDir dir;
    // in.wav has 1000 frames; the render with --overwrite at the end must give back exactly that
    // many.
    writeAudio(dir / "song.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, kRate, testTone(3000, 2, 0.25f));
    writeAudio(dir / "in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, kRate, testTone(1000, 2, 0.25f));
    // Saved without --program, so its bytes differ from the "Echo" save that later replaces it.
    ASSERT_EQ(runKelvorn({"preset", "save", dir / "echo.fxp"}).status, 0);
    // Byte snapshots taken before any refused command runs; every refusal must leave both files
    // equal to these.
    const std::string song = fileBytes(dir / "song.wav"), preset = fileBytes(dir / "echo.fxp");
    // victim is the file named in the error. message is the text expected after "': it ".
    struct Case {
        std::vector<std::string> args;
        std::string victim, message;
    } cases[] = {
        {{"preset", "save", dir / "song.wav"}, "song.wav", "holds audio, not a VST preset; --overwrite replaces it"},
        {{"preset", "save-bank", dir / "song.wav"}, "song.wav", "holds audio, not a VST preset"},
        {{"render", dir / "in.wav", dir / "echo.fxp", "--format", "wav16", "--tail", "0"}, "echo.fxp",
         "holds a VST preset, not audio; --overwrite replaces it"},
    };
    // Each refusal must exit 1 with a single error line and change nothing. The exact listing also
    // rules out a leftover temporary or partial file.
    for (const auto& c : cases) {
        const auto run = runKelvorn(c.args);
        EXPECT_EQ(run.status, 1) << c.args[1];
        EXPECT_EQ(run.errLines(), 1) << run.err;
        // For example "'<dir>/song.wav': it holds audio, not a VST preset". The full quoted path
        // is matched, not just the file name.
        EXPECT_NE(run.err.find("'" + dir / c.victim + "': it " + c.message), std::string::npos) << run.err;
        EXPECT_EQ(fileBytes(dir / "song.wav"), song);
        EXPECT_EQ(fileBytes(dir / "echo.fxp"), preset);
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"echo.fxp", "in.wav", "song.wav"}));
    }
    // Asked for, both are replaced; and a preset replaces a preset as before.
    ASSERT_EQ(runKelvorn({"preset", "save", "--program", "Echo", dir / "echo.fxp"}).status, 0);
    // A preset over a preset needs no --overwrite. The different bytes show the replace really
    // happened.
    EXPECT_NE(fileBytes(dir / "echo.fxp"), preset);
    const auto run = runKelvorn(withOverwrite(cases[0].args));
    ASSERT_EQ(run.status, 0) << run.err;
    // A VST preset file starts with the "CcnK" chunk ID, so song.wav now holds a preset.
    EXPECT_EQ(fileBytes(dir / "song.wav").compare(0, 4, "CcnK"), 0);
    ASSERT_EQ(runKelvorn(withOverwrite(cases[2].args)).status, 0);
    // The render kept --format wav16, so echo.fxp now holds audio of in.wav's 1000 frames (--tail
    // 0 adds none).
    EXPECT_EQ(readAudio(dir / "echo.fxp").frames(), 1000);
}

// With or without --overwrite, a read-only target gives exit 1 and an unchanged file.
TEST(SafeWrite, AWriteProtectedFileIsLeftAlone) {
    ScratchDir dir;
    writeAudio(dir / "in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, kRate, testTone(1000, 2, 0.25f));
    writeAudio(dir / "locked.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, kRate, testTone(500, 2, 0.5f));
    ASSERT_EQ(runKelvorn({"preset", "save", dir / "locked.fxp"}).status, 0);
    // A render with -o into a directory names its output after the input, so out/in.wav is the
    // target here.
    ASSERT_EQ(mkdir((dir / "out").c_str(), 0755), 0);
    writeAudio(dir / "out/in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, kRate, testTone(500, 2, 0.5f));
    // Mode 0444 takes write permission away from owner, group and others.
    for (const char* name : {"locked.wav", "locked.fxp", "out/in.wav"}) ASSERT_EQ(chmod((dir / name).c_str(), 0444), 0);
    const std::string audio = fileBytes(dir / "locked.wav"), preset = fileBytes(dir / "locked.fxp");
    const std::vector<std::string> commands[] = {
        {"render", dir / "in.wav", dir / "locked.wav", "--tail", "0"},
        {"render", dir / "in.wav", dir / "locked.wav", "--tail", "0", "--overwrite"},
        {"preset", "save", dir / "locked.fxp"},
        {"preset", "save", dir / "locked.fxp", "--overwrite"},
        {"render", dir / "in.wav", "-o", dir / "out", "--tail", "0", "--overwrite"},
    };
    for (const auto& args : commands) {
        const auto run = runKelvorn(args);
        // args[2] is a path in every command and labels the failing case.
        EXPECT_EQ(run.status, 1) << args[2];
        EXPECT_EQ(run.errLines(), 1) << run.err;
        // Only the end of the message is matched, because the quoted path before it differs from
        // case to case.
        EXPECT_NE(run.err.find("': it is write-protected (Permission denied)"), std::string::npos) << run.err;
    }
    EXPECT_EQ(fileBytes(dir / "locked.wav"), audio);
    EXPECT_EQ(fileBytes(dir / "locked.fxp"), preset);
    // 500 frames, not in.wav's 1000, so the directory render wrote nothing into the protected
    // file.
    EXPECT_EQ(readAudio(dir / "out/in.wav").frames(), 500);
    EXPECT_EQ(ScratchDir::listing(dir / "out"), std::vector<std::string>{"in.wav"});
}

// The output path "-" means standard output for preset save and save-bank.
TEST(SafeWrite, DashIsStandardOutputForPresetsToo) {
    ScratchDir dir;
    ASSERT_EQ(runKelvorn({"preset", "save", "--program", "Echo", dir / "echo.fxp"}).status, 0);
    for (const char* command : {"save", "save-bank"}) {
        // Runs inside dir, so a file literally named "-" would show up in dir.entries().
        const auto run = runKelvorn({"preset", command, "--program", "Echo", "-"}, dir.path);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out.compare(0, 4, "CcnK"), 0) << command;
        EXPECT_NE(run.err.find("wrote standard output"), std::string::npos) << run.err;
        // Only save is compared byte for byte; save-bank writes a bank, which is not the same as
        // echo.fxp's contents.
        if (std::string(command) == "save") {
            EXPECT_EQ(run.out, fileBytes(dir / "echo.fxp"));
        }
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"echo.fxp"}) << "no file named '-'";
    }
    // And standard input for the readers of presets.
    RunOptions fromStdin;
    fromStdin.stdinPath = dir / "echo.fxp";
    auto run = runKelvorn({"preset", "show", "-"}, fromStdin);
    ASSERT_EQ(run.status, 0) << run.err;
    // rfind with position 0 checks that the output starts with this line.
    EXPECT_EQ(run.out.rfind("File:           standard input\n", 0), 0u) << run.out;
    run = runKelvorn({"info", "--preset", "-"}, fromStdin);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("W2Enable          1"), std::string::npos) << run.out;  // Echo has wall 2 on
    // Input and preset cannot both come from the one standard input, so this is a usage error with
    // status 2.
    run = runKelvorn({"render", "-", dir / "x.wav", "--preset", "-"}, fromStdin);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("standard input can hold the input or the preset, not both"), std::string::npos) << run.err;
}
