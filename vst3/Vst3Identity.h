// SPDX-License-Identifier: ISC
// Who the effect is to a VST3 host: its class ID, category, the numbers of
// its extra parameters, units and program list. Hosts store the class ID
// and the parameter IDs in their sessions: none of these may ever change.
// Compile-time data; any thread.
#pragma once

#include <cstdint>

#include "ParameterTable.h"

namespace kelvorn::vst3 {

// The one class: component, processor, controller and unit information in
// one object. Its ID is the 16 ASCII bytes "QOVlKelvorn-VST3", the unique ID
// 'QOVl' followed by the product, in the order a host compares them.
inline constexpr std::uint8_t kClassId[16] = {'Q', 'O', 'V', 'l', 'K', 'e', 'l', 'v',
                                              'o', 'r', 'n', '-', 'V', 'S', 'T', '3'};
inline constexpr char kCategory[] = "Audio Module Class";
inline constexpr char kSubCategories[] = "Fx|Delay";
// The interface version the class is written against, as hosts read it.
inline constexpr char kInterfaceVersion[] = "VST 3.7";

// Parameter IDs: 0..8 are the effect's parameters (as in the VST 2.4
// module), then the host's bypass switch and the program selector.
inline constexpr std::uint32_t kBypassId = 1000;
inline constexpr std::uint32_t kProgramId = 1001;
inline constexpr std::int32_t kNumHostParameters = kNumParams + 2;

// Units: the root (0, which holds the program list) and one per wall.
inline constexpr std::int32_t kRootUnit = 0;
inline constexpr std::int32_t kNoParentUnit = -1;
inline constexpr std::int32_t kNoProgramList = -1;
inline constexpr std::int32_t kProgramListId = 1;

// The value get_tail_samples gives for a tail that never ends.
inline constexpr std::uint32_t kInfiniteTail = 0xFFFFFFFFu;

}  // namespace kelvorn::vst3
