// SPDX-License-Identifier: ISC
// Which input goes to which output for `kelvorn render`: [IN] OUT, IN with
// --null, or IN... into a folder under the same names. Main thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "RenderBatch.h"

// IN... -o FOLDER: each input into the folder (made when the first output
// is written, see OutputFolder.h), named as
// the input with the extension of the format asked for, or .wav for a
// container kelvorn does not write. Throws UsageError for standard input, a
// folder as input or two inputs with the same output; HostError when the
// folder names something else.
std::vector<RenderTask> folderTasks(const std::vector<std::string>& inputs, const std::string& folder,
                                    const std::optional<std::string>& format);
// [IN] OUT, or [IN] alone with --null. Throws UsageError for too few or too
// many names.
std::vector<RenderTask> fileTasks(const std::vector<std::string>& files, bool null);
