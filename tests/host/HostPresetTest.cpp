// SPDX-License-Identifier: ISC
// VST 2.4 preset files: kelvorn preset save / save-bank / show, and
// render --preset, against the byte layout every host uses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

#include <unistd.h>

#include "KelvornRun.h"

namespace {

constexpr int kParams = 9;

// Reads a signed 32-bit big-endian integer starting at offset at, most significant byte first; at
// + 4 must not exceed b.size(). Bytes 00 00 00 09 give 9.
std::int32_t be32(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    // Each byte is cast to unsigned char before the OR, so a byte of 0x80 or more cannot
    // sign-extend and set the upper bits.
    for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return static_cast<std::int32_t>(v);
}

// Takes the bit pattern of the big-endian word at offset at as an IEEE float; memcpy copies the
// bits without converting the value, the inverse of putFloat.
float beFloat(const std::string& b, std::size_t at) {
    const auto u = static_cast<std::uint32_t>(be32(b, at));
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// Appends v as four bytes, most significant first: the order be32 reads back.
void put32(std::string& b, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) b += static_cast<char>((v >> shift) & 0xFF);
}

void putFloat(std::string& b, float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    put32(b, u);
}

// Packs a four-character code with its first character in the top byte, so put32(b, code("CcnK"))
// writes the characters in their text order.
std::uint32_t code(const char* c) {
    return (std::uint32_t(std::uint8_t(c[0])) << 24) | (std::uint32_t(std::uint8_t(c[1])) << 16) |
           (std::uint32_t(std::uint8_t(c[2])) << 8) | std::uint8_t(c[3]);
}

// A program record as another host would write it.
std::string program(const char* kind, std::uint32_t id, const std::string& name, const std::vector<float>& values,
                    std::int32_t sizeAdjust = 0, std::uint32_t version = 1) {
    // Builds the record field by field: magic, byte size, kind, format version, unique ID, plug-in
    // version, value count, a 28-byte name, then one float per value.
    std::string b;
    put32(b, code("CcnK"));
    // The size counts everything after the size field itself: 20 bytes of codes and counts, 28 of
    // name, and 4 per value. With 9 values and sizeAdjust 4 it writes 88 while only 84 bytes
    // follow, which is the mismatch the warning test expects.
    put32(b, static_cast<std::uint32_t>(48 + 4 * values.size() + sizeAdjust));
    put32(b, code(kind));
    put32(b, version);
    put32(b, id);
    // The plug-in's own version field, always 1000 in these records.
    put32(b, 1000);
    put32(b, static_cast<std::uint32_t>(values.size()));
    std::string n = name;
    // The name field is exactly 28 bytes: a shorter name is zero-padded and a longer one
    // truncated. The 27-character name used below fits with one trailing zero.
    n.resize(28, '\0');
    b += n;
    for (float v : values) putFloat(b, v);
    return b;
}

// Binary mode keeps embedded zero bytes and stops newline translation; a failed open is not
// reported here.
void writeFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Writes a 1000-frame stereo float file at 44.1 kHz whose only nonzero sample is 0.5 on the left
// channel at frame 100 (interleaved index 2 × 100), and returns its path.
std::string impulse(const ScratchDir& dir) {
    std::vector<float> s(2 * 1000, 0.0f);
    s[2 * 100] = 0.5f;
    writeAudio(dir / "in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100, s);
    return dir / "in.wav";
}

// Renders in.wav to out.wav with a one-second tail plus the given options, and returns the
// interleaved output samples. A nonzero exit is recorded as a test failure, but out.wav is read
// all the same.
std::vector<float> rendered(const ScratchDir& dir, std::vector<std::string> options) {
    std::vector<std::string> args{"render", dir / "in.wav", dir / "out.wav", "--tail", "1"};
    args.insert(args.end(), options.begin(), options.end());
    const auto run = runKelvorn(args);
    EXPECT_EQ(run.status, 0) << run.err;
    return readAudio(dir / "out.wav").samples;
}

// The unique ID every preset this plug-in writes is expected to carry, and the one given to
// hand-built records so that they are accepted.
const std::uint32_t kKelvorn = code("QOVl");

}  // namespace

TEST(Preset, AProgramFileHasTheStandardLayoutAndRendersAsItsSettings) {
    ScratchDir dir;
    impulse(dir);
    // Saves program Echo with W1Gain overridden to 0.7 as a single-program file.
    const auto save = runKelvorn({"preset", "save", "--program", "Echo", "--set", "W1Gain=0.7", dir / "echo.fxp"});
    ASSERT_EQ(save.status, 0) << save.err;
    const std::string b = fileBytes(dir / "echo.fxp");
    // A program file is a 56-byte header plus one 4-byte float per parameter: 56 + 4 × 9 = 92
    // bytes.
    ASSERT_EQ(b.size(), 56u + 4 * kParams);
    EXPECT_EQ(b.substr(0, 4), "CcnK");
    // The size at offset 4 covers everything after the magic and the size field themselves: 92 − 8
    // = 84.
    EXPECT_EQ(be32(b, 4), static_cast<std::int32_t>(b.size() - 8));
    EXPECT_EQ(b.substr(8, 4), "FxCk");
    EXPECT_EQ(be32(b, 12), 1);  // the record's format version
    // The unique ID at offset 16 is compared unsigned, because be32 returns a signed value.
    EXPECT_EQ(static_cast<std::uint32_t>(be32(b, 16)), kKelvorn);
    EXPECT_EQ(be32(b, 24), kParams);
    // The name starts at offset 28 and is read up to its first zero byte.
    EXPECT_EQ(std::string(b.c_str() + 28), "Echo");
    // Values start at offset 56, with parameter i at 56 + 4 × i; index 3 is W1Gain.
    EXPECT_FLOAT_EQ(beFloat(b, 56 + 4 * 3), 0.7f);       // W1Gain, as set
    EXPECT_FLOAT_EQ(beFloat(b, 56 + 4 * 2), 0.560594f);  // W1Delay, Echo's

    // show prints the decoded header and values. The float nearest 0.7 prints as 0.699999988 at
    // nine significant digits.
    const auto show = runKelvorn({"preset", "show", dir / "echo.fxp"});
    ASSERT_EQ(show.status, 0) << show.err;
    for (const char* line : {"Kind:           program (FxCk), format version 1\n",
                             "Plug-in:        unique ID 'QOVl' (1364153964), version ", "Program \"Echo\":\n",
                             "   W1Gain            0.699999988\n"})
        EXPECT_NE(show.out.find(line), std::string::npos) << line << "\n" << show.out;

    // --preset after --program, before --set.
    EXPECT_EQ(rendered(dir, {"--preset", dir / "echo.fxp"}), rendered(dir, {"--program", "Echo", "--set", "W1Gain=0.7"}));
    // Here the file's Echo settings replace --program 1, and W1Gain=0.3 then replaces the file's
    // 0.7.
    EXPECT_EQ(rendered(dir, {"--program", "1", "--preset", dir / "echo.fxp", "--set", "W1Gain=0.3"}),
              rendered(dir, {"--program", "Echo", "--set", "W1Gain=0.3"}));
}

TEST(Preset, ABankHoldsEveryProgramAndItsCurrentOne) {
    ScratchDir dir;
    impulse(dir);
    // Saves the whole bank with program 3 as current, and W2Gain set to 0.2 in that program.
    const auto save = runKelvorn({"preset", "save-bank", "--program", "3", "--set", "W2Gain=0.2", dir / "all.fxb"});
    ASSERT_EQ(save.status, 0) << save.err;
    const std::string b = fileBytes(dir / "all.fxb");
    // A bank is a 156-byte header followed by 16 full program records: 156 + 16 × 92 = 1628 bytes.
    ASSERT_EQ(b.size(), 156u + 16 * (56 + 4 * kParams));
    EXPECT_EQ(b.substr(8, 4), "FxBk");
    EXPECT_EQ(be32(b, 4), static_cast<std::int32_t>(b.size() - 8));
    // The bank is written with format version 2; the current program is then read from offset 28.
    EXPECT_EQ(be32(b, 12), 2);
    EXPECT_EQ(be32(b, 24), 16);
    EXPECT_EQ(be32(b, 28), 3);  // the current program
    // Program p starts at 156 + p × 92, so program 3 starts at byte 432.
    const std::size_t third = 156 + 3 * (56 + 4 * kParams);
    EXPECT_EQ(b.substr(third, 4), "CcnK");
    EXPECT_EQ(b.substr(third + 8, 4), "FxCk");
    EXPECT_EQ(std::string(b.c_str() + third + 28), "Echo");
    // W2Gain is parameter 7, so its value sits 56 + 28 bytes into the record.
    EXPECT_FLOAT_EQ(beFloat(b, third + 56 + 4 * 7), 0.2f);
    // Its current program is used, unless --program says another.
    EXPECT_EQ(rendered(dir, {"--preset", dir / "all.fxb"}), rendered(dir, {"--program", "Echo", "--set", "W2Gain=0.2"}));
    // An explicit --program overrides the bank's current program. Only program 3 was changed, so
    // the bank's "Walking Up" is expected to render like the built-in program 2.
    EXPECT_EQ(rendered(dir, {"--preset", dir / "all.fxb", "--program", "Walking Up"}), rendered(dir, {"--program", "2"}));
    const auto show = runKelvorn({"preset", "show", dir / "all.fxb", "--json"});
    ASSERT_EQ(show.status, 0) << show.err;
    Json shown = parseJson(show.out);
    ASSERT_TRUE(shown.is_object()) << show.out;
    const auto keys = keysOf(shown);
    const std::vector<std::string> identity{"kind", "format_version", "unique_id"};
    // std::search requires the three identity keys to appear next to each other and in this order
    // among the object's keys, not merely to exist.
    EXPECT_NE(std::search(keys.begin(), keys.end(), identity.begin(), identity.end()), keys.end()) << show.out;
    EXPECT_EQ(shown["kind"], "bank");
    EXPECT_EQ(shown["format_version"], 2);
    // The same number the text output shows next to 'QOVl': the code read as a big-endian integer.
    EXPECT_EQ(shown["unique_id"], 1364153964);
    EXPECT_EQ(shown["current_program"], 3) << show.out;
}

TEST(Preset, FilesFromOtherHostsAreReadAndWhatDoesNotFitIsRefused) {
    ScratchDir dir;
    impulse(dir);
    // Nine valid values in 0..1, one per parameter. Index 2 is the W1Delay value the info listing
    // is expected to show.
    const std::vector<float> echo{1.0f, 0.34849f, 0.560594f, 0.280312f, 0.33333334f, 1.0f, 0.560594f, 0.280312f, 0.33333334f};
    // Another host's version field, a byte size that disagrees (a warning), a long name (cut at 24).
    writeFile(dir / "other.fxp", program("FxCk", kKelvorn, "A name of twenty-seven char", echo, 4, 1000));
    // info loads the preset and lists its parameters. A size mismatch only warns, so the status is
    // 0 and stderr holds exactly one line.
    auto run = runKelvorn({"info", "--preset", dir / "other.fxp"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.errLines(), 1) << run.err;
    // 88 is 48 + 4 × 9 + 4 from sizeAdjust; 84 is the 92-byte record minus its first 8 bytes.
    EXPECT_NE(run.err.find("kelvorn: warning: preset file '" + (dir / "other.fxp") + "': the byte size in its header (88) "
                           "disagrees with its length (84 bytes after it)"),
              std::string::npos)
        << run.err;
    // The 27-character name is shown cut to its first 24 characters.
    EXPECT_NE(run.out.find("Parameters (9) in program 0 \"A name of twenty-seven c\":"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("   2   W1Delay           0.560594  840.8843"), std::string::npos) << run.out;
    // A version 1 bank: program 0 is current.
    std::string bank;
    // A version 1 bank header built by hand: magic, size, kind, version, ID, plug-in version and
    // program count take 28 bytes, and 128 zero bytes bring it to the same 156 bytes as version 2.
    put32(bank, code("CcnK"));
    // The size is not known until all programs are appended, so it is patched afterwards.
    put32(bank, 0);
    put32(bank, code("FxBk"));
    put32(bank, 1);
    put32(bank, kKelvorn);
    put32(bank, 1000);
    put32(bank, 16);
    bank += std::string(128, '\0');
    // Program 0 holds the echo values and every other program holds 0.5 throughout; each is named
    // P followed by its index.
    for (int p = 0; p < 16; ++p) bank += program("FxCk", kKelvorn, "P" + std::to_string(p), p == 0 ? echo : std::vector<float>(9, 0.5f));
    const std::uint32_t size = static_cast<std::uint32_t>(bank.size() - 8);
    // Writes the final size big-endian into bytes 4..7, shifting by 24, 16, 8 and 0.
    for (int i = 0; i < 4; ++i) bank[4 + i] = static_cast<char>(size >> (24 - 8 * i));
    writeFile(dir / "v1.fxb", bank);
    run = runKelvorn({"info", "--preset", dir / "v1.fxb"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("Parameters (9) in program 0 \"P0\":"), std::string::npos) << run.out;
    // The program listing marks the current program with a leading *.
    EXPECT_NE(run.out.find(" * 0   P0\n   1   P1\n"), std::string::npos) << run.out;

    // Reuses the 156-byte version 1 header and overwrites the low byte of the big-endian program
    // count (bytes 24..27) so that it reads 15.
    std::string fifteen = bank.substr(0, 156);
    fifteen[27] = 15;
    for (int p = 0; p < 15; ++p) fifteen += program("FxCk", kKelvorn, "P", echo);
    writeFile(dir / "fifteen.fxb", fifteen);
    // A record with a different unique ID and a single value; it is used again below with the fake
    // Gain module.
    writeFile(dir / "foreign.fxp", program("FxCk", code("FakG"), "Gain", {0.5f}));
    writeFile(dir / "eight.fxp", program("FxCk", kKelvorn, "Eight", std::vector<float>(8, 0.5f)));
    // Kind FPCh with no values: an opaque-chunk record, which is refused rather than parsed.
    writeFile(dir / "chunk.fxp", program("FPCh", kKelvorn, "Chunk", {}));
    // The full record is 92 bytes. Keeping 70 leaves the 56-byte header and only three and a half
    // values.
    writeFile(dir / "short.fxp", program("FxCk", kKelvorn, "Short", echo).substr(0, 70));
    writeFile(dir / "text.fxp", "not a preset at all, just text\n");
    // Values as --set takes them, or refused as --set refuses them.
    auto with = [&](std::size_t at, float value) {
        auto values = echo;
        values[at] = value;
        return values;
    };
    writeFile(dir / "nan.fxp", program("FxCk", kKelvorn, "NaN", with(4, NAN)));
    writeFile(dir / "five.fxp", program("FxCk", kKelvorn, "Five", with(3, 5.0f)));
    // The same version 1 header, followed by 16 valid programs except program 7, whose parameter 1
    // (Angle, according to the expected message) is −0.5.
    std::string badBank = bank.substr(0, 156);
    for (int p = 0; p < 16; ++p) badBank += program("FxCk", kKelvorn, "P", p == 7 ? with(1, -0.5f) : echo);
    writeFile(dir / "bad.fxb", badBank);
    // Each file paired with the error its render must print; DIR is replaced by the scratch
    // directory below, and missing.fxp is never written.
    const std::pair<std::string, std::string> cases[] = {
        {"fifteen.fxb", "preset bank 'DIR/fifteen.fxb' holds 15 programs; the plug-in has 16"},
        {"foreign.fxp", "preset file 'DIR/foreign.fxp' is for plug-in 'FakG', not for this one ('QOVl')"},
        {"eight.fxp", "preset file 'DIR/eight.fxp' holds 8 parameters per program; the plug-in has 9"},
        {"chunk.fxp", "preset file 'DIR/chunk.fxp' holds an opaque chunk ('FPCh'), which only the plug-in that wrote it "
                      "can read"},
        {"short.fxp", "preset file 'DIR/short.fxp' is cut short in the parameter values (70 bytes)"},
        {"text.fxp", "'DIR/text.fxp' is not a VST preset file (it does not start with 'CcnK')"},
        {"missing.fxp", "cannot read preset file 'DIR/missing.fxp': No such file or directory"},
        {"nan.fxp", "preset file 'DIR/nan.fxp': value nan for W1Pitch is outside 0..1 (parameter values are normalized)"},
        {"five.fxp", "preset file 'DIR/five.fxp': value 5 for W1Gain is outside 0..1"},
        {"bad.fxb", "preset file 'DIR/bad.fxb', program 7: value -0.5 for Angle is outside 0..1"},
    };
    for (auto [file, message] : cases) {
        for (auto at = message.find("DIR"); at != std::string::npos; at = message.find("DIR")) message.replace(at, 3, dir.path);
        run = runKelvorn({"render", dir / "in.wav", dir / "out.wav", "--preset", dir / file});
        // A rejected preset ends the render with status 1 and a single line on stderr.
        EXPECT_EQ(run.status, 1) << file;
        EXPECT_EQ(run.errLines(), 1) << run.err;
        EXPECT_NE(run.err.find("kelvorn: error: " + message), std::string::npos) << run.err;
    }
    // A preset for another plug-in is read with its own module.
    run = runKelvorn({"render", dir / "in.wav", dir / "out.wav", "--plugin", fakeModule("Gain"), "--preset",
                      dir / "foreign.fxp", "--tail", "0"});
    EXPECT_EQ(run.status, 0) << run.err;
    // The fake Gain module outputs 4 × Gain × input, and the foreign preset sets Gain to 0.5, so
    // the 0.5 impulse at frame 100 becomes 0.5 × 4 × 0.5 = 1.0.
    EXPECT_FLOAT_EQ(readAudio(dir / "out.wav").at(100, 0), 0.5f * 4 * 0.5f);
    // A single-program save to a .fxb name is expected to exit with status 2, not the 1 used for
    // unreadable presets.
    EXPECT_EQ(runKelvorn({"preset", "save", dir / "x.fxb"}).status, 2);
}

// A preset is judged from its header: a large file that is no preset is
// refused after a few bytes, and one that claims to be is read only up to a
// bound, in both cases without the file's size in memory.
TEST(Preset, ALargeFileIsJudgedWithBoundedMemory) {
    ScratchDir dir;
    // 200 << 20 bytes is 200 MiB, above the 64 MB limit in the expected message.
    constexpr off_t kSize = 200 << 20;  // sparse: nothing is really written
    std::string header;
    put32(header, code("CcnK"));
    // The size field agrees with the file's full length, so only the size limit can reject this
    // header.
    put32(header, static_cast<std::uint32_t>(kSize - 8));
    put32(header, code("FxBk"));
    const std::pair<std::string, std::string> cases[] = {
        {"RIFF....WAVE", "is not a VST preset file (it does not start with 'CcnK')"},
        {header, "is larger than 64 MB; kelvorn reads presets up to that size"},
    };
    for (const auto& [start, message] : cases) {
        writeFile(dir / "big.fxb", start);
        // truncate extends the file to kSize without writing data, which leaves a hole on
        // filesystems that support sparse files.
        ASSERT_EQ(truncate((dir / "big.fxb").c_str(), kSize), 0);
        const auto run = runKelvorn({"preset", "show", dir / "big.fxb"});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
        // Peak resident memory must stay under 120 MiB, below the 200 MiB the file would take if
        // read whole.
        EXPECT_LT(run.maxRssKb, 120 * 1024) << message;
    }
}

// Every input of a folder gets the preset from standard input, which is read
// once, however many jobs run at once.
TEST(Preset, StandardInputServesEveryInputOfAFolder) {
    ScratchDir dir;
    impulse(dir);
    writeAudio(dir / "b.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100, std::vector<float>(2 * 500, 0.25f));
    auto run = runKelvorn({"preset", "save", dir / "echo.fxp", "--program", "Echo"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The reference render reads the preset from disk and writes both inputs into folder "file"
    // with one job.
    run = runKelvorn({"render", dir / "in.wav", dir / "b.wav", "-o", dir / "file", "--preset", dir / "echo.fxp", "--tail",
                      "1", "-j", "1"});
    ASSERT_EQ(run.status, 0) << run.err;
    // With one job and then two, output from the standard-input preset must match the reference
    // byte for byte.
    for (const std::string jobs : {"1", "2"}) {
        RunOptions options;
        // The preset bytes are fed to the child's standard input, and "-" as the --preset path
        // reads them from there.
        options.stdinPath = dir / "echo.fxp";
        // Each job count gets its own output folder, so one run cannot leave files that the next
        // comparison would see.
        const std::string folder = dir / ("stdin" + jobs);
        run = runKelvorn({"render", dir / "in.wav", dir / "b.wav", "-o", folder, "--preset", "-", "--tail", "1", "-j", jobs},
                         options);
        ASSERT_EQ(run.status, 0) << run.err;
        for (const char* name : {"in.wav", "b.wav"})
            EXPECT_EQ(fileBytes(folder + "/" + name), fileBytes(dir / "file" + "/" + name)) << jobs << " " << name;
    }
}
