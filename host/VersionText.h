// SPDX-License-Identifier: ISC
// What `kelvorn --version` says: the release version, the commit it was built
// from (when built from a git checkout) and the libsndfile it runs with.
// Any thread.
#pragma once

#include <string>

std::string versionText();
