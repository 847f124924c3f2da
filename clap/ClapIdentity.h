// SPDX-License-Identifier: ISC
// The CLAP plug-in's identity and its parameter IDs. They are stored in
// users' sessions: never change them.
// - The plug-in ID joins the vendor, the product and the effect's unique ID
//   'QOVl'.
// - Parameters 0..8 carry the effect's parameter numbers (as in the VST 2.4
//   module); the bypass and the program choice carry IDs of their own.
// Compile-time constants; any thread.
#pragma once

#include <cstdint>

namespace kelvorn {

inline constexpr char kClapId[] = "qov-technologies.kelvorn.QOVl";
inline constexpr std::uint32_t kClapBypassId = 1000;
inline constexpr std::uint32_t kClapProgramId = 1001;

}  // namespace kelvorn
