// SPDX-License-Identifier: ISC
// The folder of `kelvorn render IN... -o FOLDER`: made with its parents when
// the first output is about to be written into it (so a run whose every
// input fails leaves none behind), and made safely while other kelvorn
// processes or jobs make the same folders. Any thread.
#pragma once

#include <string>

// Throws HostError when `folder` names something that is not a folder.
void checkOutputFolder(const std::string& folder);
// Makes `folder` and its missing parents; one that appears meanwhile (made
// by another process) is as good. Throws HostError saying why it cannot.
void makeOutputFolder(const std::string& folder);
