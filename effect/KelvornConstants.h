// The facts about the effect that every plug-in format, the generators and
// the tests share, each written once. Compile-time constants; any thread.
#pragma once

#include <cstdint>

namespace kelvorn {

// Length of each wall's delay line and of every work block, in frames. The
// delays are fixed in samples: the same at every sample rate.
inline constexpr std::int32_t kCapacity = 132300;
// Longest stretch processed in one pass: a wall's write must not wrap onto
// positions the same pass still reads (the longest delay, capacity / 2).
inline constexpr std::int32_t kMaxPieceLength = kCapacity / 2;
// Frame size of every wall's pitch stage; the stage delays its stream by it.
inline constexpr std::int32_t kPitchFrameSize = 8192;
// The rate the pitch stage is told it runs at. It only enters through
// rounding (the bin width cancels out), and is the same at every host rate.
inline constexpr float kPitchStageRate = 44100.0f;

inline constexpr std::int32_t kNumPrograms = 16;
// Program names hold up to 24 characters; parameter names, labels and value
// texts up to 8.
inline constexpr std::int32_t kProgramNameLength = 24;
inline constexpr std::int32_t kParameterTextLength = 8;

inline constexpr char kEffectName[] = "QOV - Kelvorn";
inline constexpr char kVendorName[] = "QOV Technologies";
inline constexpr char kProductName[] = "QOV - Kelvorn";
inline constexpr std::int32_t kVendorVersion = 1000;

// A four-character code with its first character in the most significant byte.
constexpr std::int32_t fourCharacterCode(const char (&code)[5]) {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
                                     (static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
                                     (static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
                                     static_cast<std::uint32_t>(static_cast<unsigned char>(code[3])));
}
inline constexpr std::int32_t kUniqueId = fourCharacterCode("QOVl");

// The LV2 plug-in's identity (its description is generated from it and
// from the parameter and program tables); preset N is kLv2PresetPrefix + N.
inline constexpr char kLv2Uri[] = "urn:qov-technologies:kelvorn";
inline constexpr char kLv2PresetPrefix[] = "urn:qov-technologies:kelvorn:preset:";

}  // namespace kelvorn
