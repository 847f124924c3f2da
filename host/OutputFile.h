// SPDX-License-Identifier: ISC
// The one way kelvorn writes a file (a render, a preset, a bank): into a
// temporary file that only commit() puts into place, so a failed or
// interrupted write never leaves a half-written file. Where it goes
// (OutputTarget):
// - a regular file or a missing name: the temporary file is made beside it
//   and renamed over it, keeping an existing file's permissions; a symbolic
//   link is followed, so its target is replaced and the link stays. A
//   write-protected file is refused, and so is a file of the other kind (a
//   preset over audio, audio over a preset) unless replacing it is asked for;
// - standard output ("-", /dev/stdout, /dev/fd/N), a FIFO or a character
//   device: written into directly when the writer can stream, otherwise
//   through a temporary file in $TMPDIR copied into it once complete.
// Any thread; one object is used by one thread at a time.
#pragma once

#include <sys/types.h>

#include <string>

struct OutputTarget {
    std::string name;      // as the user gave it, for messages
    std::string path;      // the file to replace, or the FIFO or device to open; empty for a descriptor
    int fd = -1;           // a descriptor of this process to write into (standard output)
    bool stream = false;   // written into, not replaced
    bool exists = false;   // a regular file that exists
    bool discarded = false;  // --null's /dev/null: nobody reads what goes there
    mode_t mode = 0;       // its permissions
    uid_t owner = 0;
    gid_t group = 0;
    bool toStdout() const { return fd == 1; }
};

// Throws HostError for a directory or anything that is neither a regular
// file, a FIFO nor a character device.
OutputTarget resolveOutputTarget(const std::string& name);

enum class FileKind { Audio, Preset };

// What an existing file holds, as far as kelvorn can tell: Audio when
// libsndfile reads it, Preset when it starts as a VST preset does.
bool holdsKind(const std::string& path, FileKind kind);

class OutputFile {
public:
    // `label` names the file in messages ("output", "preset file").
    // `direct`: a stream is written into as the data comes. Throws HostError
    // when the target is write-protected, holds the other kind of file
    // (unless `replaceOtherKind`) or the temporary file cannot be made.
    OutputFile(const OutputTarget& target, FileKind kind, const std::string& label, bool replaceOtherKind,
               bool direct = false);
    ~OutputFile();  // without commit(): removes the temporary file
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Where to write: the temporary file, or the stream itself.
    int descriptor() const { return fd; }
    bool direct() const { return temporary.empty(); }
    const OutputTarget& target() const { return where; }

    // Writes all of it; returns 0 or the errno of the failure.
    int writeAll(const void* data, std::size_t size);
    // Puts the complete file into place (or into the stream). Throws HostError.
    void commit();
    // A HostError naming the file and why ("cannot write output 'x': ...").
    [[noreturn]] void fail(const std::string& why) const;
    // The same for an errno; BrokenPipe for EPIPE.
    [[noreturn]] void failWith(int error) const;

private:
    void deliver();
    void release();

    OutputTarget where;
    std::string label;
    std::string temporary;  // empty when writing straight into the stream
    int fd = -1;
    bool ownsFd = false;  // opened here (not standard output's descriptor)
};
