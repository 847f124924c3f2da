// SPDX-License-Identifier: ISC
#include "OutputFile.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "CrashGuard.h"
#include "HostError.h"

namespace {

// Gives the folder used to resolve relative link targets: "a/b" gives "a", "/b" gives "/" and "b"
// gives ".".
std::string dirOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The descriptor a name of this process's own streams stands for, or -1.
int descriptorName(const std::string& name) {
    // "-" and the standard-output aliases map to descriptor 1 without touching the file system.
    if (name == "-" || name == "/dev/stdout" || name == "/proc/self/fd/1") return 1;
    if (name == "/dev/stderr" || name == "/proc/self/fd/2") return 2;
    for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        const std::string p = prefix;
        // Only all-digit suffixes count: "/dev/fd/3" gives 3, while "/dev/fd/3x" and "/dev/fd/"
        // give -1.
        if (name.compare(0, p.size(), p) == 0 && name.size() > p.size() &&
            name.find_first_not_of("0123456789", p.size()) == std::string::npos)
            return std::atoi(name.c_str() + p.size());
    }
    return -1;
}

// Used in messages such as "it holds a VST preset, not audio".
const char* kindName(FileKind kind) { return kind == FileKind::Audio ? "audio" : "a VST preset"; }

// Drops trailing periods and newlines from error texts so they fit inside the one-line HostError
// message.
std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '.' || text.back() == '\n')) text.pop_back();
    return text;
}

}  // namespace

OutputTarget resolveOutputTarget(const std::string& name) {
    OutputTarget t;
    t.name = name;
    // Descriptor names are checked before any stat, so "-" never refers to a file named "-".
    const int fd = descriptorName(name);
    if (fd >= 0) {
        t.fd = fd;
        t.stream = true;
        // Only standard output gets a descriptive name; other descriptors keep the name given.
        if (fd == 1) t.name = name == "-" ? "standard output" : name;
        return t;
    }
    const auto slash = name.find_last_of('/');
    // An empty name, or one ending in a slash, is refused before any lookup.
    if (name.empty() || slash == name.size() - 1) throw HostError("output '" + name + "' names a directory, not a file");
    // Follow symbolic links to the file they lead to: that file is replaced
    // and the links stay.
    std::string path = name;
    struct stat st {};
    // Follows at most 40 links, stopping at a descriptor name, a path that is not a link or one
    // that cannot be read.
    for (int hops = 0; hops < 40 && descriptorName(path) < 0 && lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
         ++hops) {
        std::vector<char> link(PATH_MAX + 1, '\0');
        // readlink does not terminate its result, so the target is built from the returned length
        // n.
        const ssize_t n = readlink(path.c_str(), link.data(), PATH_MAX);
        if (n <= 0) break;
        const std::string to(link.data(), static_cast<std::size_t>(n));
        // A relative target is resolved against the link's own folder: link "out/x.wav" pointing
        // to "y.wav" gives "out/y.wav".
        path = to[0] == '/' ? to : dirOf(path) + "/" + to;
    }
    // A link that leads to /dev/stdout or /proc/self/fd/N writes to that descriptor directly.
    const int fdFromLink = descriptorName(path);
    if (fdFromLink >= 0) {
        t.fd = fdFromLink;
        t.stream = true;
        return t;
    }
    t.path = path;
    if (stat(path.c_str(), &st) != 0) {
        // A missing file is a new output: exists stays false, so its permissions later come from
        // the umask.
        if (errno == ENOENT) return t;  // a new file
        throw HostError("cannot write output '" + name + "': " + std::strerror(errno));
    }
    if (S_ISDIR(st.st_mode)) throw HostError("output '" + name + "' is a directory");
    if (S_ISREG(st.st_mode)) {
        t.exists = true;
        // Permission bits, owner and group are recorded so the replacement file can take them
        // over.
        t.mode = st.st_mode & 07777;
        t.owner = st.st_uid;
        t.group = st.st_gid;
        return t;
    }
    // Pipes and character devices cannot be replaced by rename, so they are written to as streams
    // and opened through their path later.
    if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) {
        t.stream = true;
        return t;
    }
    throw HostError("output '" + name + "' is neither a regular file, a FIFO nor a character device");
}

bool holdsKind(const std::string& path, FileKind kind) {
    if (kind == FileKind::Preset) {
        char magic[4] = {};
        // A preset is recognised by its first four bytes alone; a file that cannot be opened, or
        // is shorter, is not a preset.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        const bool preset = ::read(fd, magic, 4) == 4 && std::memcmp(magic, "CcnK", 4) == 0;
        close(fd);
        return preset;
    }
    SF_INFO info{};
    // A file counts as audio when libsndfile can open it for reading.
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file) sf_close(file);
    return file != nullptr;
}

OutputFile::OutputFile(const OutputTarget& outputTarget, FileKind kind, const std::string& fileLabel,
                       bool replaceOtherKind, bool direct)
    : where(outputTarget), label(fileLabel) {
    // These checks apply only to an existing regular file; new files and streams skip them.
    if (where.exists) {
        // Root may write anything; a file without any write permission was
        // protected on purpose all the same.
        if (access(where.path.c_str(), W_OK) != 0 || (where.mode & 0222) == 0)
            fail("it is write-protected (" + std::string(std::strerror(EACCES)) + ")");
        // Checks for the opposite kind, so that writing audio over a preset file, for example, is
        // refused unless replaceOtherKind is set.
        const FileKind other = kind == FileKind::Audio ? FileKind::Preset : FileKind::Audio;
        if (!replaceOtherKind && holdsKind(where.path, other))
            fail(std::string("it holds ") + kindName(other) + ", not " + kindName(kind) + "; --overwrite replaces it");
    }
    // Direct stream output writes straight to the given descriptor, or to the FIFO or device
    // opened by path; no temporary file is made.
    if (where.stream && direct) {
        fd = where.fd;
        if (fd < 0) {
            fd = ::open(where.path.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0) fail(std::strerror(errno));
            ownsFd = true;
        }
        return;
    }
    std::string pattern;
    // Stream output is staged in TMPDIR (or /tmp) and copied later by deliver. A file output gets
    // a hidden temporary file beside it: "dir/out.wav" uses "dir/.out.wav.kelvorn-XXXXXX", so the
    // final rename stays within one folder.
    if (where.stream) {
        const char* tmp = std::getenv("TMPDIR");
        pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kelvorn-output-XXXXXX";
    } else {
        const auto slash = where.path.find_last_of('/');
        const std::string base = slash == std::string::npos ? where.path : where.path.substr(slash + 1);
        pattern = (slash == std::string::npos ? "" : where.path.substr(0, slash + 1)) + "." + base + ".kelvorn-XXXXXX";
    }
    // mkstemp rewrites the X's in place, so it needs a writable, NUL-terminated buffer.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd = mkstemp(name.data());
    if (fd < 0) fail(std::strerror(errno));
    ownsFd = true;
    temporary = name.data();
    // The temporary file stays registered with CrashGuard until commit or release drops the
    // registration.
    CrashGuard::addTemporaryFile(temporary.c_str());
    // mkstemp makes the file private; the output gets the usual permissions,
    // or those of the file it replaces.
    if (where.exists) {
        // A failed chown, for example by a non-root user, is ignored and the file keeps this
        // process's owner.
        if (fchown(fd, where.owner, where.group) != 0) { /* not ours to give away: keep ours */ }
        fchmod(fd, where.mode);
    } else {
        // umask can only be read by setting it, so it is set to 0 and restored at once; with umask
        // 022 the new file gets 0644.
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
}

OutputFile::~OutputFile() { release(); }

// Closes only a descriptor this object opened, never a standard stream or one it was given. An
// uncommitted temporary file is unlinked, so an output that fails midway leaves the target as it
// was.
void OutputFile::release() {
    if (ownsFd && fd >= 0) close(fd);
    fd = -1;
    ownsFd = false;
    if (!temporary.empty()) {
        CrashGuard::removeTemporaryFile(temporary.c_str());
        unlink(temporary.c_str());
        temporary.clear();
    }
}

void OutputFile::failWith(int error) const {
    // When the reader has gone away (EPIPE), BrokenPipe is thrown instead of an error message.
    if (error == EPIPE) throw BrokenPipe();
    fail(std::strerror(error));
}

void OutputFile::fail(const std::string& why) const {
    throw HostError("cannot write " + label + " '" + where.name + "': " + trimmed(why));
}

// Returns 0 on success or an errno value for failWith; a write that returns 0 bytes is reported as
// ENOSPC.
int OutputFile::writeAll(const void* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, static_cast<const char*>(data) + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : ENOSPC;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

void OutputFile::commit() {
    // Direct output only needs to close a descriptor it opened; an error from close is still
    // reported.
    if (direct()) {
        if (ownsFd && close(fd) != 0) {
            fd = -1;
            failWith(errno);
        }
        fd = -1;
        return;
    }
    // The data are synced before the temporary file replaces or feeds the output. EINVAL and
    // EROFS, which fsync gives for files that cannot be synced, are ignored.
    if (fsync(fd) != 0 && errno != EINVAL && errno != EROFS) fail(std::strerror(errno));
    if (where.stream) {
        deliver();
    } else {
        const int closed = close(fd);
        fd = -1;
        if (closed != 0) fail(std::strerror(errno));
        // rename replaces the old file in a single step within one file system, which is why the
        // temporary file was made beside the target.
        if (rename(temporary.c_str(), where.path.c_str()) != 0)
            throw HostError("cannot move the " + label + " into place as '" + where.name + "': " + std::strerror(errno));
    }
    // Dropping the registration and clearing `temporary` keeps release from unlinking the file
    // that was just put in place.
    CrashGuard::removeTemporaryFile(temporary.c_str());
    temporary.clear();
}

// Copies the finished temporary file into the stream, then removes it.
void OutputFile::deliver() {
    // A named FIFO or device is opened only now, once the data are complete.
    int out = where.fd;
    if (out < 0) {
        out = ::open(where.path.c_str(), O_WRONLY | O_CLOEXEC);
        if (out < 0) fail(std::strerror(errno));
    }
    std::vector<char> buffer(1 << 16);
    off_t at = 0;
    int error = 0;
    for (;;) {
        // pread reads from an explicit offset starting at 0, so the position left by earlier
        // writes does not matter.
        const ssize_t n = pread(fd, buffer.data(), buffer.size(), at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) { error = errno; break; }
        if (n == 0) break;
        ssize_t done = 0;
        while (done < n) {
            const ssize_t w = ::write(out, buffer.data() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            // Errors are recorded rather than thrown at once, so a descriptor opened here is
            // closed first.
            if (w <= 0) { error = w < 0 ? errno : ENOSPC; break; }
            done += w;
        }
        if (error) break;
        at += n;
    }
    // Only a descriptor opened here is closed; an error from close counts when nothing failed
    // earlier.
    if (where.fd < 0 && close(out) != 0 && !error) error = errno;
    // On failure the temporary file stays for release to remove.
    if (error) failWith(error);
    close(fd);
    fd = -1;
    unlink(temporary.c_str());
}
