// SPDX-License-Identifier: ISC
#include "OutputFolder.h"

#include <filesystem>
#include <system_error>

#include "HostError.h"

namespace fs = std::filesystem;

void checkOutputFolder(const std::string& folder) {
    std::error_code ec;
    const fs::file_status status = fs::status(folder, ec);
    if (fs::exists(status) && !fs::is_directory(status))
        throw HostError("output folder '" + folder + "' exists and is not a folder");
}

void makeOutputFolder(const std::string& folder) {
    std::error_code ec;
    if (fs::is_directory(folder, ec)) return;
    // create_directories says nothing (and returns false) when another
    // process made the last part first: what counts is that it is there now.
    fs::create_directories(folder, ec);
    std::error_code again;
    if (fs::is_directory(folder, again)) return;
    if (!ec) ec = std::make_error_code(std::errc::not_a_directory);
    throw HostError("cannot make output folder '" + folder + "': " + ec.message());
}
