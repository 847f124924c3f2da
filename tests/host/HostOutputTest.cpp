// SPDX-License-Identifier: ISC
// Where and how the output is written: onto what kind of file,
// when writing fails (2), which format the name asks for (3), identical
// bytes for identical renders and the input's tags (10), and the warning
// for lossy output above full scale (11).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <thread>

#include "KelvornRun.h"

namespace {

constexpr int kRate = 44100;

// Shorthand for the Gain test module that every render in this file loads.
std::string gain() { return fakeModule("Gain"); }

}  // namespace

// Once, `render in.wav link.wav` replaced the link with a file.
TEST(Output, ASymlinkToAFileHasItsTargetReplacedAndStays) {
    ScratchDir dir;
    writeAudio(dir / "in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, kRate, testTone(1000, 2, 0.25f));
    std::ofstream(dir / "target.wav") << "previous contents";
    // A relative link inside the scratch folder, pointing at the file that holds "previous
    // contents".
    ASSERT_EQ(symlink("target.wav", (dir / "link.wav").c_str()), 0);
    const auto run = runKelvorn({"render", dir / "in.wav", dir / "link.wav", "--plugin", gain(), "--tail", "0"});
    ASSERT_EQ(run.status, 0) << run.err;
    struct stat st {};
    // lstat looks at the link itself rather than at its target, so S_ISLNK shows the link was not
    // replaced by a regular file.
    ASSERT_EQ(lstat((dir / "link.wav").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // The new audio has overwritten the target through the link.
    EXPECT_EQ(readAudio(dir / "target.wav").frames(), 1000);
    // No temporary or extra file is left beside the link and its target.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.wav", "link.wav", "target.wav"}));
}

// Once, a FIFO became a regular file and its reader got nothing.
TEST(Output, AFifoGetsTheFinishedFileWrittenIntoIt) {
    ScratchDir dir;
    writeAudio(dir / "in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, kRate, testTone(3000, 2, 0.25f));
    // Opening a FIFO for writing blocks until a reader opens it, so the reader thread is started
    // before the render or the render would wait forever.
    ASSERT_EQ(mkfifo((dir / "pipe.wav").c_str(), 0644), 0);
    std::string received;
    std::thread reader([&] {
        // The read runs until the writer closes its end, so received holds the whole file.
        std::ifstream in(dir / "pipe.wav", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        received = s.str();
    });
    const auto run = runKelvorn({"render", dir / "in.wav", dir / "pipe.wav", "--plugin", gain(), "--tail", "0"});
    // The reader finishes only once the render has closed the FIFO, so it is joined after the run.
    reader.join();
    ASSERT_EQ(run.status, 0) << run.err;
    struct stat st {};
    // After the run the path must still be a FIFO and not a regular file put in its place.
    ASSERT_EQ(lstat((dir / "pipe.wav").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    // The bytes are stored in a regular file so that readAudio can parse them.
    std::ofstream(dir / "received.wav", std::ios::binary) << received;
    const auto out = readAudio(dir / "received.wav");
    EXPECT_EQ(out.frames(), 3000);
    // A 16-bit PCM input keeps 16-bit PCM in a WAV output.
    EXPECT_EQ(out.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
}

// Once, /dev/stdout (a symlink to the process's standard output) was
// replaced by a WAV file; a character device is written into.
TEST(Output, StandardOutputAndCharacterDevicesAreWrittenIntoNotReplaced) {
    ScratchDir dir;
    writeAudio(dir / "in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, kRate, testTone(2000, 2, 0.25f));
    // Both "/dev/stdout" and "-" name the process's standard output, which the run captures in
    // run.out.
    for (std::string out : {"/dev/stdout", "-"}) {
        const auto run = runKelvorn({"render", dir / "in.wav", out, "--plugin", gain(), "--tail", "0"});
        ASSERT_EQ(run.status, 0) << run.err;
        // More bytes than a bare 44-byte header means sample data arrived as well.
        ASSERT_GT(run.out.size(), 44u) << out;
        EXPECT_EQ(run.out.compare(0, 4, "RIFF"), 0) << out;  // the audio, and nothing else
        // The "wrote " summary must go to stderr so that stdout holds nothing but the file.
        EXPECT_NE(run.err.find("wrote "), std::string::npos) << out << ": the summary goes to stderr";
        std::ofstream(dir / "got.wav", std::ios::binary) << run.out;
        EXPECT_EQ(readAudio(dir / "got.wav").frames(), 2000) << out;
    }
    // A link of one's own to /dev/stdout leads there too.
    ASSERT_EQ(symlink("/dev/stdout", (dir / "to-stdout.wav").c_str()), 0);
    const auto linked = runKelvorn({"render", dir / "in.wav", dir / "to-stdout.wav", "--plugin", gain(), "--tail", "0"});
    ASSERT_EQ(linked.status, 0) << linked.err;
    EXPECT_EQ(linked.out.compare(0, 4, "RIFF"), 0);
    // The link is removed so that the final listing holds only got.wav and in.wav.
    ASSERT_EQ(unlink((dir / "to-stdout.wav").c_str()), 0);
    struct stat st {};
    // /dev/stdout must still be a symbolic link after the renders that wrote through it.
    ASSERT_EQ(lstat("/dev/stdout", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    const auto run = runKelvorn({"render", dir / "in.wav", "/dev/null", "--plugin", gain(), "--tail", "0"});
    EXPECT_EQ(run.status, 0) << run.err;
    // stat follows links; /dev/null must still be a character device after being written into.
    ASSERT_EQ(stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"got.wav", "in.wav"}));
}

TEST(Output, AnExistingFileKeepsItsPermissions) {
    ScratchDir dir;
    writeAudio(dir / "in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, kRate, testTone(500, 2, 0.25f));
    std::ofstream(dir / "out.wav") << "old";
    // The existing file gets a mode that differs from the usual default, so the check below can
    // tell whether it was kept.
    ASSERT_EQ(chmod((dir / "out.wav").c_str(), 0640), 0);
    const auto run = runKelvorn({"render", dir / "in.wav", dir / "out.wav", "--plugin", gain(), "--tail", "0"});
    ASSERT_EQ(run.status, 0) << run.err;
    struct stat st {};
    ASSERT_EQ(stat((dir / "out.wav").c_str(), &st), 0);
    // Masking with 07777 drops the file-type bits and keeps the permission, setuid, setgid and
    // sticky bits, so the mode must come out as exactly 0640.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(readAudio(dir / "out.wav").frames(), 500);
}

// Once, a full disk while writing OGG printed "Not a valid error number
// (-1)." on stdout and blamed libsndfile. A file-size limit makes every
// write past it fail, as a full disk does; /dev/full is a full device.
TEST(Output, AFailedWriteIsOneLineOnStderrAndLeavesNothing) {
    ScratchDir dir;
    // 5 s of 16-bit stereo at 44100 Hz is 5·44100·4 = 882000 bytes of samples, far above the
    // 8000-byte limit set below.
    writeAudio(dir / "in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, kRate, testTone(5 * kRate, 2, 0.25f));
    const long inSize = static_cast<long>(fileBytes(dir / "in.wav").size());
    for (std::string out : {"out.ogg", "out.wav", "out.flac", "out.aiff"}) {
        RunOptions options;
        // Each run gets an 8000-byte file-size limit, so a write past it fails with EFBIG, whose
        // text is "File too large".
        options.fileSizeLimit = 8000;
        const auto run = runKelvorn({"render", dir / "in.wav", dir / out, "--plugin", gain(), "--tail", "0"}, options);
        EXPECT_EQ(run.status, 1) << out;
        EXPECT_EQ(run.errLines(), 1) << out << ": " << run.err;
        EXPECT_NE(run.err.find("kelvorn: error: cannot write output '" + (dir / out) + "': File too large"), std::string::npos)
            << out << ": " << run.err;
        EXPECT_EQ(run.out, "") << out;
        // The failed output must be removed, whichever format was being written.
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.wav"})) << out;
    }
    // The input keeps its size: the limit and the failure did not touch it.
    EXPECT_EQ(static_cast<long>(fileBytes(dir / "in.wav").size()), inSize);
    // Every write to /dev/full fails with ENOSPC, "No space left on device".
    const auto run = runKelvorn({"render", dir / "in.wav", "/dev/full", "--plugin", gain(), "--tail", "0"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errLines(), 1) << run.err;
    EXPECT_NE(run.err.find("cannot write output '/dev/full': No space left on device"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
}

// Once, out.mp3 got FLAC data; --format wavfloat wrote WAV into .flac.
TEST(Output, TheNameMustAgreeWithTheFormat) {
    ScratchDir dir;
    writeAudio(dir / "in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, kRate, testTone(500, 2, 0.25f));
    // Each case gives the output name, the extra options and a fragment of the expected message,
    // in which DIR stands for the scratch folder.
    struct Case {
        std::string out;
        std::vector<std::string> options;
        std::string message;
    } cases[] = {
        {"out.mp3", {}, "cannot tell the output format from 'DIR/out.mp3' (kelvorn does not write .mp3): end its name in "
                        ".wav, .flac, .aif, .aiff, .ogg or .oga, or use --format (wav16,"},
        {"out.opus", {}, "(kelvorn does not write .opus)"},
        {"out", {}, "cannot tell the output format from 'DIR/out': end its name in .wav"},
        {"out.flac", {"--format", "wavfloat"}, "--format wavfloat writes WAV, but the output name 'DIR/out.flac' asks for FLAC"},
        {"out.mp3", {"--format", "wav16"}, "--format wav16 writes WAV, but the output name 'DIR/out.mp3' asks for .mp3"},
        {"out.wav", {"--format", "ogg"}, "--format ogg writes OGG, but the output name 'DIR/out.wav' asks for WAV"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"render", dir / "in.wav", dir / c.out, "--plugin", gain(), "--tail", "0"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto run = runKelvorn(args);
        std::string message = c.message;
        // Error messages give full paths, so every "DIR" is replaced by the scratch folder's path,
        // searching from the start of the string each time.
        for (auto at = message.find("DIR"); at != std::string::npos; at = message.find("DIR"))
            message.replace(at, 3, dir.path);
        // A name that disagrees with the format is a usage error: status 2, one line, and nothing
        // written.
        EXPECT_EQ(run.status, 2) << c.out;
        EXPECT_EQ(run.errLines(), 1) << run.err;
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.wav"})) << c.out;
    }
    // The spellings .oga, .aif and .flac must each be accepted together with the matching
    // --format.
    for (const auto& [name, format] : {std::pair<std::string, std::string>{"a.oga", "ogg"}, {"b.aif", "aiff24"},
                                       {"c.flac", "flac16"}}) {
        const auto run = runKelvorn({"render", dir / "in.wav", dir / name, "--plugin", gain(), "--tail", "0", "--format", format});
        EXPECT_EQ(run.status, 0) << name << ": " << run.err;
    }
}

// Once, two identical float-WAV renders differed in the PEAK chunk's
// time stamp; OGG streams get a serial number from the clock.
TEST(Output, IdenticalRendersGiveIdenticalBytes) {
    ScratchDir dir;
    writeAudio(dir / "in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, kRate, testTone(20000, 2, 0.25f));
    const std::vector<std::string> names{"a.wav", "a.aiff", "a.flac", "a.ogg"};
    std::vector<std::string> first;
    for (const auto& n : names) {
        const auto run = runKelvorn({"render", dir / "in.wav", dir / n, "--plugin", gain(), "--tail", "0"});
        ASSERT_EQ(run.status, 0) << run.err;
        // The bytes of the first render of each format are kept for comparison.
        first.push_back(fileBytes(dir / n));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // a time stamp would change now
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto run = runKelvorn({"render", dir / "in.wav", dir / names[i], "--plugin", gain(), "--tail", "0"});
        ASSERT_EQ(run.status, 0) << run.err;
        // Whole files are compared, header included, so any field that depends on the clock would
        // fail here.
        EXPECT_TRUE(fileBytes(dir / names[i]) == first[i]) << names[i];
    }
    // The OGG file written the same way on each run must still decode to all 20000 frames.
    EXPECT_EQ(readAudio(dir / "a.ogg").frames(), 20000);  // still a valid stream
}

TEST(Output, TheInputsTextTagsAreCopied) {
    ScratchDir dir;
    {
        // The input is written through libsndfile directly so that title and artist strings can be
        // set on it.
        SF_INFO info{};
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        info.channels = 2;
        info.samplerate = kRate;
        SNDFILE* f = sf_open((dir / "in.wav").c_str(), SFM_WRITE, &info);
        ASSERT_NE(f, nullptr);
        sf_set_string(f, SF_STR_TITLE, "Song of the Walls");
        sf_set_string(f, SF_STR_ARTIST, "Kelvorn Ensemble");
        const auto s = testTone(1000, 2, 0.25f);
        // 1000 frames are written; sf_close completes the file along with its strings.
        sf_writef_float(f, s.data(), 1000);
        sf_close(f);
    }
    for (std::string out : {"out.wav", "out.flac", "out.ogg"}) {
        const auto run = runKelvorn({"render", dir / "in.wav", dir / out, "--plugin", gain(), "--tail", "0"});
        ASSERT_EQ(run.status, 0) << run.err;
        SF_INFO info{};
        SNDFILE* f = sf_open((dir / out).c_str(), SFM_READ, &info);
        ASSERT_NE(f, nullptr);
        // sf_get_string returns null for a missing tag; null is turned into "" so that a missing
        // tag fails the comparison instead of crashing it.
        const char* title = sf_get_string(f, SF_STR_TITLE);
        const char* artist = sf_get_string(f, SF_STR_ARTIST);
        EXPECT_STREQ(title ? title : "", "Song of the Walls") << out;
        EXPECT_STREQ(artist ? artist : "", "Kelvorn Ensemble") << out;
        sf_close(f);
    }
}

// Once, lossy OGG above full scale clips when decoded, without a word.
TEST(Output, OggAboveFullScaleWarnsAsIntegerFormatsDo) {
    ScratchDir dir;
    // The expected +4.1 dBFS agrees with a peak of 0.8 doubled by Gain: 20·log10(1.6) ≈ 4.08.
    writeAudio(dir / "in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, kRate, testTone(5000, 2, 0.8f));
    const auto run = runKelvorn({"render", dir / "in.wav", dir / "out.ogg", "--plugin", gain(), "--tail", "0"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The warning must be the only line on stderr.
    EXPECT_EQ(run.errLines(), 1) << run.err;
    EXPECT_NE(run.err.find("kelvorn: warning: the output went 4.1 dB over full scale (peak +4.1 dBFS); it will clip when "
                           "the OGG file is decoded; --format wavfloat keeps the peaks"),
              std::string::npos)
        << run.err;
}

// Lossy and legacy encodings are not carried into the output: it gets
// 24-bit PCM; linear PCM and float inputs keep their sample type.
TEST(Output, TheInputsSampleTypeIsKeptOnlyWhenLinearOrFloat) {
    ScratchDir dir;
    // Each case gives the input's name, the libsndfile format it is written in, and the sample
    // type expected in both the WAV and the AIFF output.
    struct Case {
        const char* input;
        int inputFormat;
        int sampleType;  // of the outputs
    } cases[] = {
        {"mp3.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, SF_FORMAT_PCM_24},
        {"ulaw.wav", SF_FORMAT_WAV | SF_FORMAT_ULAW, SF_FORMAT_PCM_24},
        {"alaw.aiff", SF_FORMAT_AIFF | SF_FORMAT_ALAW, SF_FORMAT_PCM_24},
        {"ima.wav", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, SF_FORMAT_PCM_24},
        {"ms.wav", SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, SF_FORMAT_PCM_24},
        {"u8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, SF_FORMAT_PCM_24},
        {"vorbis.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, SF_FORMAT_PCM_24},
        {"pcm16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, SF_FORMAT_PCM_16},
        {"pcm32.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_32, SF_FORMAT_PCM_32},
        {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, SF_FORMAT_FLOAT},
    };
    // A TMPDIR of the test's own lets it check at the end that every run, the piped ones included,
    // removed its temporary files.
    const std::string tmp = dir / "tmp";
    ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
    RunOptions options;
    options.env = {"TMPDIR=" + tmp};
    for (const auto& c : cases) {
        writeAudio(dir / c.input, c.inputFormat, 2, kRate, testTone(4000, 2, 0.25f));
        for (const auto& [ext, major] : {std::pair<std::string, int>{"wav", SF_FORMAT_WAV}, {"aiff", SF_FORMAT_AIFF}}) {
            const std::string out = dir / (std::string(c.input) + ".out." + ext);
            const auto run = runKelvorn({"render", dir / c.input, out, "--plugin", gain(), "--tail", "0"}, options);
            ASSERT_EQ(run.status, 0) << c.input << ": " << run.err;
            const auto audio = readAudio(out);
            // The container comes from the output name and the sample type from the table.
            EXPECT_EQ(audio.info.format, major | c.sampleType) << out;
            // Only a lower bound is checked, so an input that decodes to more frames than were
            // written still passes.
            EXPECT_GE(audio.frames(), 4000) << out;
            // AIFF, not AIFC, wherever the samples allow it.
            if (c.sampleType != SF_FORMAT_FLOAT) {
                // Bytes 8 to 11 hold the form type: "WAVE" for WAV, and "AIFF" rather than "AIFC"
                // for AIFF.
                EXPECT_EQ(fileBytes(out).compare(8, 4, ext == "aiff" ? "AIFF" : "WAVE"), 0);
            }
        }
        // Writing to standard output must also succeed for every kind of input.
        const auto piped = runKelvorn({"render", dir / c.input, "-", "--plugin", gain(), "--tail", "0"}, options);
        ASSERT_EQ(piped.status, 0) << c.input << ": " << piped.err;
    }
    // The private TMPDIR must be empty once all the runs are over.
    EXPECT_EQ(ScratchDir::listing(tmp), std::vector<std::string>{});
}

// A format that cannot hold the input's rate names the input and a format
// that can, and leaves nothing behind.
TEST(Output, AnInputTheOutputCannotHoldIsNamedWithAFormatThatCan) {
    ScratchDir dir;
    // 700000 Hz is a rate that FLAC output cannot hold, according to the expected message.
    writeAudio(dir / "fast.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 700000, testTone(4000, 2, 0.25f));
    const auto run = runKelvorn({"render", dir / "fast.wav", dir / "out.flac", "--plugin", gain(), "--tail", "0"});
    // Status 1 here, not the 2 of a bad option: the options were valid and the input is what does
    // not fit.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errLines(), 1) << run.err;
    EXPECT_NE(run.err.find("input '" + dir / "fast.wav" + "' has 2 channels at 700000 Hz, which FLAC"), std::string::npos)
        << run.err;
    // The message suggests a format that can hold the input, here wav16.
    EXPECT_NE(run.err.find("cannot hold; --format wav16 can"), std::string::npos) << run.err;
    // Nothing is created for the output.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"fast.wav"}));
}

// A float WAV's format chunk has the extension size (18 bytes) that readers
// expect of any format but plain PCM, and its samples keep their place and
// their bits.
TEST(Output, AFloatWavHasAFullFormatChunkAndTheSameSamples) {
    ScratchDir dir;
    writeAudio(dir / "in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, kRate, testTone(3000, 2, 0.25f));
    // Unity leaves the samples as they are, so the data bytes must match the input's exactly.
    const auto run = runKelvorn({"render", dir / "in.wav", dir / "out.wav", "--plugin", gain(), "--program", "Unity",
                                 "--tail", "0"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string in = fileBytes(dir / "in.wav"), out = fileBytes(dir / "out.wav");
    // Bytes 12 to 15 name the first chunk, which must be "fmt ".
    ASSERT_EQ(out.compare(12, 4, "fmt "), 0);
    // The chunk size, 18 in little-endian order, is the 16 bytes of the PCM fields plus the 2-byte
    // extension size.
    EXPECT_EQ(out.substr(16, 4), std::string("\x12\0\0\0", 4));
    EXPECT_EQ(out.substr(20, 2), std::string("\x03\0", 2));   // IEEE float
    EXPECT_EQ(out.substr(36, 2), std::string("\0\0", 2));     // no extension
    // 12 + 8 bytes of chunk header + 18 bytes of payload = 38, so the "fact" chunk must follow the
    // format chunk directly.
    EXPECT_EQ(out.compare(38, 4, "fact"), 0);
    const auto data = in.find("data");
    ASSERT_NE(data, std::string::npos);
    // The data chunk starts at the same offset in both files, so everything before it takes the
    // same space.
    EXPECT_EQ(out.find("data"), data);
    // Everything from "data" to the end must be identical: the samples keep their bits, and
    // nothing is added after them.
    EXPECT_EQ(out.substr(data), in.substr(data));
    // The decoded samples must also be equal, value by value.
    EXPECT_EQ(readAudio(dir / "out.wav").samples, readAudio(dir / "in.wav").samples);
}
