// SPDX-License-Identifier: ISC
#include "VersionText.h"

#include <sndfile.h>

#include "BuildCommit.h"
#include "KelvornVersion.h"

std::string versionText() {
    std::string text = std::string("kelvorn ") + KELVORN_VERSION + " (";
    // With an empty commit text, the commit part is left out and the libsndfile version follows
    // the parenthesis directly.
    if (*KELVORN_BUILD_COMMIT) text += std::string("commit ") + KELVORN_BUILD_COMMIT + ", ";
    return text + sf_version_string() + ")";
}
