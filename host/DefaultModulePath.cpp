// SPDX-License-Identifier: ISC
#include "DefaultModulePath.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "HostError.h"

namespace fs = std::filesystem;

namespace {

// The folders to look in, in order, for an executable in `dir`.
std::vector<fs::path> moduleFolders(const fs::path& dir) {
    // For /usr/bin this gives /usr/bin, /usr, /usr/lib/vst/kelvorn and /usr/lib/vst, searched in
    // that order.
    const fs::path parent = dir.parent_path();
    return {dir, parent, parent / "lib" / "vst" / "kelvorn", parent / "lib" / "vst"};
}

}  // namespace

std::string defaultModulePath() {
    std::error_code ec;
    // The error_code overloads keep the filesystem calls from throwing; a failed is_regular_file
    // check counts as not found, and the search moves on.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) throw HostError("cannot find the kelvorn executable's folder; use --plugin PATH");
    std::string looked;
    for (const auto& folder : moduleFolders(exe.parent_path())) {
        const fs::path candidate = folder / "Kelvorn.so";
        if (fs::is_regular_file(candidate, ec)) return candidate.string();
        // Each folder tried is collected so the final error lists them all.
        looked += (looked.empty() ? "" : ", ") + folder.string();
    }
    throw HostError("cannot find Kelvorn.so for " + exe.string() + " (looked in " + looked + "); use --plugin PATH");
}
