// SPDX-License-Identifier: ISC
// `kelvorn list` and --plugin by name: the VST 2.4 modules found where
// Linux hosts look ($VST_PATH, ~/.vst, /usr/local/lib/vst, /usr/lib/vst,
// /usr/lib/lxvst, with their subfolders), each probed in a child process so
// that one that crashes or hangs while loading is listed as unloadable.
// Main thread only.
#pragma once

#include <string>
#include <vector>

struct ModuleEntry {
    std::string path;
    bool loadable = false;
    std::string error;  // why not, when not loadable
    std::string name, vendor;
    int uniqueID = 0;
    int inputs = 0, outputs = 0;
};

// The folders searched, in order: $VST_PATH (colon-separated), then the usual ones.
std::vector<std::string> vstSearchFolders();
// Every *.so below these folders, each file once, in order.
std::vector<std::string> findModules(const std::vector<std::string>& folders);
// Loads the module in a child process and reads its identity.
ModuleEntry probeModule(const std::string& path);

// What --plugin names: an existing file; otherwise a module of the list by
// file name (without .so), effect name or unique ID ('QOVl' or 1364153964),
// the folders searched in order and the first with a match winning.
// Throws HostError when nothing matches or several modules do.
std::string findPluginModule(const std::string& nameOrPath);

std::string describeModules(const std::vector<ModuleEntry>& entries);
std::string describeModulesJson(const std::vector<ModuleEntry>& entries);
