// The state word of a declared file: which operations its present state
// allows. The operation frame checks it before every operation and updates it
// afterwards.
#pragma once

#include <cstdint>

namespace gl::storage {

using FileState = std::uint32_t;

inline constexpr FileState kOpen = 0x0001;
inline constexpr FileState kCurrent = 0x0002;
inline constexpr FileState kTransaction = 0x0004;
inline constexpr FileState kStreaming = 0x0008;
inline constexpr FileState kLocked = 0x0010;
inline constexpr FileState kSequence = 0x0020;
inline constexpr FileState kWritable = 0x0040;
inline constexpr FileState kExclusive = 0x0080;
inline constexpr FileState kBuilt = 0x0100;   // in a key's word
inline constexpr FileState kInView = 0x0100;  // in the file's word
inline constexpr FileState kWatchHold = 0x1E00;
inline constexpr FileState kWatchRequest = 0x0200;
inline constexpr FileState kHoldRequest = 0x0400;
inline constexpr FileState kSetPending = 0x2000;
inline constexpr FileState kBuilding = 0x4000;

// Open mode word: access in bits 0x03, sharing in bits 0x70.
inline constexpr int kAccessMask = 0x03;
inline constexpr int kShareMask = 0x70;
inline constexpr int kAccessRead = 0x00;
inline constexpr int kAccessWrite = 0x01;
inline constexpr int kAccessReadWrite = 0x02;
inline constexpr int kDenyNone = 0x40;
inline constexpr int kDenyAll = 0x10;
inline constexpr int kDenyWrite = 0x20;
inline constexpr int kDenyRead = 0x30;
// How the program opens its files: read and write, deny write.
inline constexpr int kProgramOpenMode = 0x22;

}  // namespace gl::storage
