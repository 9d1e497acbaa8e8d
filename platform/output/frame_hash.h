#pragma once

#include "platform/core/sinks.h"

#include <cstdint>
#include <string>

namespace platform {

// FNV-1a 64 over a frame's RGB24 bytes, rows top to bottom.
std::uint64_t FrameHash(const Frame& frame);
std::uint64_t Fnv1a64(const std::uint8_t* data, std::size_t size);
// FrameHash computed once per picture: a frame that carries the picture
// number of the one before has its hash.
class PictureHasher {
public:
	std::uint64_t Hash(const Frame& frame);

private:
	std::uint64_t picture_ = 0;
	std::uint64_t hash_ = 0;
};

// Sixteen lower-case hex digits.
std::string HashHex(std::uint64_t hash);

} // namespace platform
