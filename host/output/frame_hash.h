#pragma once

#include "platform/core/sinks.h"

#include <cstdint>
#include <string>

namespace host {

// FNV-1a 64 over a frame's RGB24 bytes, rows top to bottom.
std::uint64_t FrameHash(const platform::Frame& frame);
std::uint64_t Fnv1a64(const std::uint8_t* data, std::size_t size);
// FNV-1a 64 of `count` byte strings, HashLanes of them side by side. The
// steps of one string wait on each other, those of different strings do
// not, so the processor works on several at once.
inline constexpr std::size_t HashLanes = 16;
void Fnv1a64Lanes(const std::uint8_t* const* data, const std::size_t* sizes, std::size_t count, std::uint64_t* hashes);

// Sixteen lower-case hex digits.
std::string HashHex(std::uint64_t hash);

} // namespace host
