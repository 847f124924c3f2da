// SPDX-License-Identifier: ISC
// VST 2.4 preset files, as every VST 2.4 host reads and writes them: .fxp
// (one program) and .fxb (a bank of programs), big-endian throughout.
//   program: 'CcnK', int32 byte size of what follows, 'FxCk', int32 format
//            version (1), int32 plug-in unique ID, int32 plug-in version,
//            int32 parameter count, 28 bytes of zero-terminated name, then
//            the parameters as 32-bit floats;
//   bank:    'CcnK', byte size, 'FxBk', int32 version (1, or 2 with the
//            current program), unique ID, plug-in version, int32 program
//            count, for version 2 an int32 current program and 124 reserved
//            zero bytes (version 1: 128), then each program as a complete
//            'CcnK'...'FxCk' record.
// The opaque-chunk variants ('FPCh', 'FBCh') are refused. Any thread; one object is used by one thread at a time (a render job's).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "VstInterface.h"

class HostedPlugin;

struct PresetProgram {
    std::string name;  // as stored (up to 27 characters); cut to 24 when loaded
    std::vector<float> values;
};

struct PresetFile {
    std::string path;
    bool bank = false;
    VstInt32 version = 1;  // the record's format version
    VstInt32 uniqueID = 0;
    VstInt32 pluginVersion = 0;
    VstInt32 currentProgram = 0;  // banks of version 2; 0 otherwise
    std::vector<PresetProgram> programs;  // one for a program file
    std::vector<std::string> warnings;    // e.g. a byte size that disagrees with the file's length
};

// Reads and checks a preset file's structure (magics, counts, length);
// throws HostError naming what is wrong. A file that does not start as a
// preset is refused after its first 12 bytes; one beyond 64 MB is refused
// without reading more than that. "-" is standard input, read once: every
// later call gets the same bytes.
PresetFile readPresetFile(const std::string& path);
// Reads a preset file and checks that it fits the plug-in: its unique ID,
// parameter count, for a bank, program count, and every value a number from
// 0 to 1 as --set wants. Throws HostError.
PresetFile readPresetFile(const std::string& path, HostedPlugin& plugin);
// Loads it into the plug-in: a program file into the current program; a
// bank into every program, then selects its current program (or keeps
// the current one when `keepProgram`, as when --program was given).
void applyPresetFile(const PresetFile& preset, HostedPlugin& plugin, bool keepProgram);

// The plug-in's current program as a program file, or all its programs as a
// bank (version 2, with the current program). Written as OutputFile writes
// ("-": standard output); an audio file is replaced only when
// `replaceOtherKind`. Throws HostError.
void savePresetProgram(HostedPlugin& plugin, const std::string& path, bool replaceOtherKind = false);
void savePresetBank(HostedPlugin& plugin, const std::string& path, bool replaceOtherKind = false);

// Text for `kelvorn preset show`: the header and every program with its
// values (with the plug-in's parameter names when it is the plug-in the
// file is for).
std::string describePresetFile(const PresetFile& preset, HostedPlugin* plugin);
std::string describePresetFileJson(const PresetFile& preset, HostedPlugin* plugin);
