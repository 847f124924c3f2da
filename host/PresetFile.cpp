// SPDX-License-Identifier: ISC
#include "PresetFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <sstream>

#include "HostError.h"
#include "OutputFile.h"
#include "HostedPlugin.h"
#include "JsonOutput.h"

namespace {

// Record magics as big-endian four-character codes: every file and every program inside a bank
// opens with kCcnK, and the third int32 names the kind. That kind is a parameter program, a
// parameter bank, or one of the two opaque-chunk kinds, which are refused.
constexpr VstInt32 kCcnK = fourCharCode('C', 'c', 'n', 'K');
constexpr VstInt32 kFxCk = fourCharCode('F', 'x', 'C', 'k');
constexpr VstInt32 kFxBk = fourCharCode('F', 'x', 'B', 'k');
constexpr VstInt32 kFPCh = fourCharCode('F', 'P', 'C', 'h');
constexpr VstInt32 kFBCh = fourCharCode('F', 'B', 'C', 'h');
// 56 is seven int32 fields (28 bytes) plus the 28-byte name; a bank's 156 is seven int32 fields
// plus 128 bytes of current program and reserved space.
constexpr std::size_t kProgramHeader = 56;  // up to the first parameter
constexpr std::size_t kBankHeader = 156;    // up to the first program
// Writers keep at most 27 characters so that a zero byte always ends the name; readers take all 28
// when no zero byte comes.
constexpr std::size_t kNameBytes = 28;
constexpr std::size_t kLoadedName = 24;  // kVstMaxProgNameLen
// Far beyond any parameter bank (128 programs of 1000 values take 0.5 MB).
constexpr std::size_t kMaxPresetBytes = std::size_t{64} << 20;

// Shows an ID as its four characters in quotes when every byte, most significant first, is
// printable ASCII from 32 to 126, so kFxCk gives 'FxCk'. Any other byte makes it the decimal value
// instead, so -1 shows as -1.
std::string fourChars(VstInt32 id) {
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto c = static_cast<unsigned char>((static_cast<std::uint32_t>(id) >> shift) & 0xFF);
        if (c < 32 || c > 126) return std::to_string(id);
        s += static_cast<char>(c);
    }
    return "'" + s + "'";
}

// Big-endian cursor over a file's bytes. Each read first calls need and throws HostError naming
// the part being read, so a short file is reported rather than read past its end. It holds
// references, so bytes and path must outlive it.
struct Reader {
    const std::vector<unsigned char>& bytes;
    const std::string& path;
    std::size_t at = 0;
    void need(std::size_t n, const char* what) const {
        if (at + n > bytes.size())
            throw HostError("preset file '" + path + "' is cut short in " + what + " (" + std::to_string(bytes.size()) +
                            " bytes)");
    }
    VstInt32 int32(const char* what) {
        need(4, what);
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = (v << 8) | bytes[at++];
        return static_cast<VstInt32>(v);
    }
    float float32(const char* what) {
        const auto v = static_cast<std::uint32_t>(int32(what));
        float f;
        // Copies the 32 bits into a float unchanged, as a bit pattern; memcpy avoids reading a
        // float through an integer pointer.
        std::memcpy(&f, &v, 4);
        return f;
    }
};

// Builds records in memory in the layout Reader parses. Size fields are written as zero first and
// patched by sizeAt once what follows them is known.
struct Writer {
    std::vector<unsigned char> bytes;
    void int32(VstInt32 v) {
        const auto u = static_cast<std::uint32_t>(v);
        for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<unsigned char>(u >> shift));
    }
    void float32(float f) {
        std::uint32_t u;
        std::memcpy(&u, &f, 4);
        int32(static_cast<VstInt32>(u));
    }
    void zeros(std::size_t n) { bytes.insert(bytes.end(), n, 0); }
    void sizeAt(std::size_t at) {  // the byte size of what follows the field at `at`
        // Example: a program of two parameters is 64 bytes; with its size field at offset 4, the
        // size is 64 - 4 - 4 = 56.
        const auto size = static_cast<std::uint32_t>(bytes.size() - at - 4);
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<unsigned char>(size >> (24 - 8 * i));
    }
};

// Reads a record's first three int32 fields and leaves the kind in `kind`, with the reader just
// past them. A wrong magic or kind throws; a size that disagrees with the bytes only adds a
// warning. An expectedEnd of 0 skips the size check, as for programs inside a bank, whose end is
// unknown until they are parsed.
void checkMagic(Reader& r, const std::string& path, std::vector<std::string>& warnings, std::size_t recordStart,
                std::size_t expectedEnd, VstInt32& kind) {
    if (r.int32("the header") != kCcnK)
        throw HostError("'" + path + "' is not a VST preset file (it does not start with 'CcnK')");
    const VstInt32 size = r.int32("the header");
    kind = r.int32("the header");
    // Tested before the general kind check so that an opaque-chunk file gets its own message.
    if (kind == kFPCh || kind == kFBCh)
        throw HostError("preset file '" + path + "' holds an opaque chunk ('" + (kind == kFPCh ? "FPCh" : "FBCh") +
                        "'), which only the plug-in that wrote it can read; kelvorn reads parameter presets "
                        "('FxCk', 'FxBk')");
    if (kind != kFxCk && kind != kFxBk)
        throw HostError("preset file '" + path + "' is neither a program ('FxCk') nor a bank ('FxBk'): it says " +
                        fourChars(kind));
    // The size counts the bytes after recordStart + 8, so a 64-byte program file should say 56.
    // The cast through uint32 makes a negative field compare as a large value.
    if (expectedEnd != 0 && static_cast<std::size_t>(static_cast<std::uint32_t>(size)) != expectedEnd - recordStart - 8)
        warnings.push_back("preset file '" + path + "': the byte size in its header (" +
                           std::to_string(static_cast<std::uint32_t>(size)) + ") disagrees with its length (" +
                           std::to_string(expectedEnd - recordStart - 8) + " bytes after it)");
}

// Parses the rest of an 'FxCk' record after checkMagic: four header fields into the
// out-parameters, the 28-byte name, then count big-endian floats.
PresetProgram readProgramBody(Reader& r, const std::string& path, VstInt32& id, VstInt32& version, VstInt32& pluginVersion) {
    version = r.int32("the header");
    id = r.int32("the header");
    pluginVersion = r.int32("the header");
    const VstInt32 count = r.int32("the header");
    r.need(kNameBytes, "the program name");
    PresetProgram p;
    const char* name = reinterpret_cast<const char*>(&r.bytes[r.at]);
    // strnlen stops at the first zero byte or at 28, so an unterminated name keeps all 28 bytes.
    p.name.assign(name, strnlen(name, kNameBytes));
    r.at += kNameBytes;
    // The count is bounded before anything is sized from it: 100000 values need at most 400000
    // bytes, which need checks against the file before the loop.
    if (count < 0 || count > 100000)
        throw HostError("preset file '" + path + "' claims " + std::to_string(count) + " parameters");
    r.need(4 * static_cast<std::size_t>(count), "the parameter values");
    for (VstInt32 i = 0; i < count; ++i) p.values.push_back(r.float32("the parameter values"));
    return p;
}

// Up to `size` bytes more from fd into `bytes`; fewer only at its end.
void readUpTo(int fd, std::vector<unsigned char>& bytes, std::size_t size, const std::string& shown) {
    // Grows the buffer by the full request, then shrinks it to what was actually read. A read of 0
    // bytes is the end of the file, and EINTR is retried.
    std::size_t at = bytes.size();
    bytes.resize(at + size);
    while (at < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + at, bytes.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw HostError("cannot read preset file " + shown + ": " + std::strerror(errno));
        if (n == 0) break;
        at += static_cast<std::size_t>(n);
    }
    bytes.resize(at);
}

// True for at least 4 bytes starting with 'CcnK' that are either fewer than 12 bytes or name
// 'FxCk' or 'FxBk' at offset 8. A short file passes on so the parser can say where it is cut
// short. A chunk file or a non-preset stops at 12 bytes, and checkMagic refuses it from those.
bool startsAsAPreset(const std::vector<unsigned char>& bytes) {
    return bytes.size() >= 4 && std::memcmp(bytes.data(), "CcnK", 4) == 0 &&
           (bytes.size() < 12 || std::memcmp(bytes.data() + 8, "FxCk", 4) == 0 ||
            std::memcmp(bytes.data() + 8, "FxBk", 4) == 0);
}

// The rest of a file that starts as a preset, up to kMaxPresetBytes.
void readTheRest(int fd, std::vector<unsigned char>& bytes, const std::string& shown) {
    struct stat st {};
    // For a regular file, fstat's size refuses an oversized file before any more is read; a pipe
    // has no such size and is judged by what is read.
    const bool larger = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                        static_cast<std::uintmax_t>(st.st_size) > kMaxPresetBytes;
    // Asking for one byte past the limit tells an oversized stream from one of exactly the limit.
    // After 12 bytes, up to 64 MiB - 11 more are requested, so a total of 64 MiB + 1 means too
    // large.
    if (!larger) readUpTo(fd, bytes, kMaxPresetBytes + 1 - bytes.size(), shown);
    if (larger || bytes.size() > kMaxPresetBytes)
        throw HostError("preset file " + shown + " is larger than " + std::to_string(kMaxPresetBytes >> 20) +
                        " MB; kelvorn reads presets up to that size");
}

// The file's bytes, judged from its first twelve before more is read: a
// file that is no preset is refused there (by the caller, from what it
// holds), and a preset is read only up to kMaxPresetBytes.
std::vector<unsigned char> readPreset(const std::string& path) {
    const bool stdinput = path == "-";  // standard input, as everywhere
    const std::string shown = stdinput ? "from standard input" : "'" + path + "'";
    struct stat st {};
    // Checked before opening so that a directory gets its own message instead of a failure from
    // open or read.
    if (!stdinput && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        throw HostError("cannot read preset file '" + path + "': it is a directory");
    const int fd = stdinput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw HostError("cannot read preset file '" + path + "': " + std::strerror(errno));
    std::vector<unsigned char> bytes;
    // The descriptor is closed on failure and on success alike, except standard input, which is
    // left open.
    try {
        readUpTo(fd, bytes, 12, shown);
        if (startsAsAPreset(bytes)) readTheRest(fd, bytes, shown);
    } catch (...) {
        if (!stdinput) ::close(fd);
        throw;
    }
    if (!stdinput) ::close(fd);
    return bytes;
}

// Standard input is read once, by the first job that asks, and every render
// job of a folder (on whichever thread) gets the same bytes, or the same
// failure.
std::vector<unsigned char> slurp(const std::string& path) {
    if (path != "-") return readPreset(path);
    // Function-local statics shared by all threads; call_once runs the read once and makes its
    // result visible to every later caller.
    static std::once_flag once;
    static std::vector<unsigned char> kept;
    static std::exception_ptr failed;
    std::call_once(once, [] {
        try {
            kept = readPreset("-");
        } catch (...) {
            failed = std::current_exception();
        }
    });
    // After a failure kept stays empty and the stored exception is rethrown to each caller;
    // otherwise each caller gets its own copy of the bytes.
    if (failed) std::rethrow_exception(failed);
    return kept;
}

// A parameter value as --set takes it: a number from 0 to 1.
void checkValues(const PresetFile& f, HostedPlugin& plugin) {
    for (std::size_t p = 0; p < f.programs.size(); ++p) {
        const auto& values = f.programs[p].values;
        for (std::size_t i = 0; i < values.size(); ++i) {
            // NaN fails both comparisons, so it is refused like any value outside 0..1.
            if (values[i] >= 0.0f && values[i] <= 1.0f) continue;
            char value[32];
            std::snprintf(value, sizeof value, "%g", static_cast<double>(values[i]));
            throw HostError("preset file '" + f.path + "'" + (f.bank ? ", program " + std::to_string(p) : std::string()) +
                            ": value " + value + " for " + plugin.paramName(static_cast<int>(i)) +
                            " is outside 0..1 (parameter values are normalized)");
        }
    }
}

// Hands the whole buffer to OutputFile as a preset file; a nonzero error code from writeAll is
// passed to failWith before commit.
void writeSafely(const std::string& path, const std::vector<unsigned char>& bytes, bool replaceOtherKind) {
    const OutputTarget target = resolveOutputTarget(path);
    OutputFile out(target, FileKind::Preset, "preset file", replaceOtherKind, true);
    if (const int error = out.writeAll(bytes.data(), bytes.size())) out.failWith(error);
    out.commit();
}

// Appends one complete 'FxCk' record of the plug-in's current values at the end of w, so it serves
// both a program file and each program of a bank. Its size field is patched relative to its own
// start.
void writeProgram(Writer& w, HostedPlugin& plugin, const std::string& name) {
    const std::size_t start = w.bytes.size();
    w.int32(kCcnK);
    w.int32(0);
    w.int32(kFxCk);
    w.int32(1);  // the record's format version, not the plug-in's
    w.int32(plugin.record().uniqueID);
    w.int32(plugin.record().version);
    w.int32(plugin.numParams());
    // A 4-byte name gets 24 zero bytes after it; a 40-byte name is cut to 27 bytes plus one zero.
    std::string n = name.substr(0, kNameBytes - 1);
    w.bytes.insert(w.bytes.end(), n.begin(), n.end());
    w.zeros(kNameBytes - n.size());
    for (int i = 0; i < plugin.numParams(); ++i) w.float32(plugin.getParameter(i));
    w.sizeAt(start + 4);
}

}  // namespace

// Checks structure only, with no plug-in. A program file yields one PresetProgram; a bank yields
// count programs, each a full record that must carry the bank's unique ID and the first program's
// parameter count.
PresetFile readPresetFile(const std::string& file) {
    const std::vector<unsigned char> bytes = slurp(file);
    const std::string path = file == "-" ? "standard input" : file;
    PresetFile f;
    f.path = path;
    Reader r{bytes, path};
    VstInt32 kind = 0;
    checkMagic(r, path, f.warnings, 0, bytes.size(), kind);
    if (kind == kFxCk) {
        VstInt32 version = 0;
        f.programs.push_back(readProgramBody(r, path, f.uniqueID, version, f.pluginVersion));
        f.version = version;
    } else {
        f.bank = true;
        f.version = r.int32("the header");
        f.uniqueID = r.int32("the header");
        f.pluginVersion = r.int32("the header");
        const VstInt32 count = r.int32("the header");
        // Checked once so that both branches can skip their 128 bytes. Version 2 reads the current
        // program and skips 124; earlier versions skip all 128, leaving currentProgram at 0.
        r.need(128, "the header");
        if (f.version >= 2) {
            f.currentProgram = r.int32("the header");
            r.at += 124;
        } else {
            r.at += 128;
        }
        if (count < 0 || count > 100000)
            throw HostError("preset file '" + path + "' claims " + std::to_string(count) + " programs");
        for (VstInt32 p = 0; p < count; ++p) {
            const std::size_t start = r.at;
            VstInt32 innerKind = 0;
            // An inner program's end is known only after it is parsed, so its size field goes
            // unchecked.
            checkMagic(r, path, f.warnings, start, 0, innerKind);
            if (innerKind != kFxCk)
                throw HostError("preset file '" + path + "': program " + std::to_string(p) + " of the bank is not an 'FxCk' record");
            VstInt32 id = 0, version = 0, pluginVersion = 0;
            f.programs.push_back(readProgramBody(r, path, id, version, pluginVersion));
            if (id != f.uniqueID)
                throw HostError("preset file '" + path + "': program " + std::to_string(p) + " is for plug-in " +
                                fourChars(id) + ", the bank for " + fourChars(f.uniqueID));
            if (!f.programs.empty() && f.programs.back().values.size() != f.programs.front().values.size())
                throw HostError("preset file '" + path + "': its programs have different parameter counts");
        }
        // An empty bank accepts any non-negative current program; otherwise it must be below
        // count, e.g. 0..7 for 8 programs.
        if (f.currentProgram < 0 || (count > 0 && f.currentProgram >= count))
            throw HostError("preset file '" + path + "' names program " + std::to_string(f.currentProgram) +
                            " as current, but holds " + std::to_string(count));
    }
    if (r.at != bytes.size())
        f.warnings.push_back("preset file '" + path + "' has " + std::to_string(bytes.size() - r.at) +
                             " bytes after its last record; they were ignored");
    return f;
}

// Adds the checks that need the plug-in to the structural read: unique ID, parameters per program,
// a bank's program count, then each value's 0..1 range. Messages use the path as given, so
// standard input shows as -.
PresetFile readPresetFile(const std::string& path, HostedPlugin& plugin) {
    PresetFile f = readPresetFile(path);
    const AEffect& r = plugin.record();
    if (f.uniqueID != r.uniqueID)
        throw HostError("preset file '" + path + "' is for plug-in " + fourChars(f.uniqueID) + ", not for this one (" +
                        fourChars(r.uniqueID) + ")");
    // A bank of no programs has no parameter count to compare, so that check is skipped for it.
    const std::size_t params = f.programs.empty() ? 0 : f.programs.front().values.size();
    if (!f.programs.empty() && params != static_cast<std::size_t>(r.numParams))
        throw HostError("preset file '" + path + "' holds " + std::to_string(params) + " parameters per program; the plug-in has " +
                        std::to_string(r.numParams));
    if (f.bank && f.programs.size() != static_cast<std::size_t>(r.numPrograms))
        throw HostError("preset bank '" + path + "' holds " + std::to_string(f.programs.size()) +
                        " programs; the plug-in has " + std::to_string(r.numPrograms));
    checkValues(f, plugin);
    return f;
}

// A program file loads into whichever program is selected. A bank selects each program in turn
// with setProgram and loads its values and name there. It then selects the kept program or the
// file's current one.
void applyPresetFile(const PresetFile& preset, HostedPlugin& plugin, bool keepProgram) {
    auto load = [&](const PresetProgram& p) {
        for (std::size_t i = 0; i < p.values.size(); ++i) plugin.setParameter(static_cast<int>(i), p.values[i]);
        // Names are cut to kLoadedName (24) when loaded, though a stored name may be longer.
        plugin.setProgramName(p.name.substr(0, kLoadedName));
    };
    if (!preset.bank) {
        load(preset.programs.front());
        return;
    }
    // Read before the loop, because the loop changes the selected program.
    const int keep = plugin.currentProgram();
    for (std::size_t p = 0; p < preset.programs.size(); ++p) {
        plugin.setProgram(static_cast<int>(p));
        load(preset.programs[p]);
    }
    plugin.setProgram(keepProgram ? keep : preset.currentProgram);
}

void savePresetProgram(HostedPlugin& plugin, const std::string& path, bool replaceOtherKind) {
    Writer w;
    writeProgram(w, plugin, plugin.programName(plugin.currentProgram()));
    writeSafely(path, w.bytes, replaceOtherKind);
}

// Writes a version-2 header, then one record per program, selecting each program to read its
// values and restoring the original selection afterwards. The outer size is patched last so that
// it covers every program: two 64-byte programs after the 156-byte header give 284 bytes and a
// size of 276.
void savePresetBank(HostedPlugin& plugin, const std::string& path, bool replaceOtherKind) {
    Writer w;
    w.int32(kCcnK);
    w.int32(0);
    w.int32(kFxBk);
    w.int32(2);
    w.int32(plugin.record().uniqueID);
    w.int32(plugin.record().version);
    w.int32(plugin.numPrograms());
    const int current = plugin.currentProgram();
    w.int32(current);
    w.zeros(124);
    for (int p = 0; p < plugin.numPrograms(); ++p) {
        plugin.setProgram(p);
        writeProgram(w, plugin, plugin.programName(p));
    }
    plugin.setProgram(current);
    w.sizeAt(4);
    writeSafely(path, w.bytes, replaceOtherKind);
}

namespace {

// The plug-in's names are used only for a given plug-in whose unique ID and parameter count match
// the file; otherwise the names are #0, #1 and so on.
std::vector<std::string> parameterNames(const PresetFile& preset, HostedPlugin* plugin) {
    std::vector<std::string> names;
    const std::size_t n = preset.programs.empty() ? 0 : preset.programs.front().values.size();
    const bool known = plugin && plugin->record().uniqueID == preset.uniqueID &&
                       static_cast<std::size_t>(plugin->numParams()) == n;
    for (std::size_t i = 0; i < n; ++i) names.push_back(known ? plugin->paramName(static_cast<int>(i)) : "#" + std::to_string(i));
    return names;
}

std::string value(float v) {
    char text[32];
    // Nine significant digits write any float so that it reads back as the same value.
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
    return text;
}

}  // namespace

std::string describePresetFile(const PresetFile& preset, HostedPlugin* plugin) {
    std::ostringstream out;
    const auto names = parameterNames(preset, plugin);
    out << "File:           " << preset.path << "\n"
        << "Kind:           " << (preset.bank ? "bank (FxBk)" : "program (FxCk)") << ", format version "
        << preset.version << "\n"
        << "Plug-in:        unique ID " << fourChars(preset.uniqueID) << " (" << preset.uniqueID << "), version "
        << preset.pluginVersion << "\n"
        << "Parameters:     " << names.size() << " per program\n";
    if (preset.bank) out << "Programs:       " << preset.programs.size() << ", current " << preset.currentProgram << "\n";
    for (std::size_t p = 0; p < preset.programs.size(); ++p) {
        const auto& prog = preset.programs[p];
        out << "\n" << (preset.bank ? "Program " + std::to_string(p) + " " : std::string("Program ")) << "\"" << prog.name << "\"";
        // Shows the 24-character form that applyPresetFile would load.
        if (prog.name.size() > kLoadedName) out << " (loads as \"" << prog.name.substr(0, kLoadedName) << "\")";
        out << ":\n";
        for (std::size_t i = 0; i < prog.values.size(); ++i) {
            std::string n = names[i];
            // Shorter names are padded to 17 columns so the values line up; longer names push
            // their value right.
            if (n.size() < 17) n.resize(17, ' ');
            out << "   " << n << " " << value(prog.values[i]) << "\n";
        }
    }
    return out.str();
}

std::string describePresetFileJson(const PresetFile& preset, HostedPlugin* plugin) {
    const auto names = parameterNames(preset, plugin);
    Json description = {{"file", preset.path},
                        {"kind", preset.bank ? "bank" : "program"},
                        {"format_version", preset.version},
                        {"unique_id", preset.uniqueID},
                        {"plugin_version", preset.pluginVersion}};
    if (preset.bank) description["current_program"] = preset.currentProgram;
    Json programs = Json::array();
    for (const auto& prog : preset.programs) {
        Json parameters = Json::object();
        for (std::size_t i = 0; i < prog.values.size(); ++i) parameters[names[i]] = jsonNumber(prog.values[i], "%.9g");
        programs.push_back({{"name", prog.name}, {"parameters", std::move(parameters)}});
    }
    description["programs"] = std::move(programs);
    description["warnings"] = preset.warnings;
    return jsonText(description);
}
