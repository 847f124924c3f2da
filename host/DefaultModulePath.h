// SPDX-License-Identifier: ISC
// Where the default plug-in module, Kelvorn.so, is found: beside the kelvorn
// executable or in its parent folder (a build tree), or where an install
// puts it, ../lib/vst/kelvorn (a package: /usr/bin/kelvorn and
// /usr/lib/vst/kelvorn/Kelvorn.so) or ../lib/vst. Main thread only.
#pragma once

#include <string>

// Throws HostError naming the places it looked.
std::string defaultModulePath();
