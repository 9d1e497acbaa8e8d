/*
 * Hashes frames with 64-bit FNV-1a, reuses the last hash while a picture repeats, and formats
 * hashes as fixed-width hex.
 */
#include "platform/output/frame_hash.h"

namespace platform {

std::uint64_t Fnv1a64(const std::uint8_t* data, std::size_t size)
{
	constexpr std::uint64_t OffsetBasis = 0xCBF29CE484222325ull;
	constexpr std::uint64_t Prime = 0x100000001B3ull;
	std::uint64_t hash = OffsetBasis;
	for (std::size_t i = 0; i < size; ++i) {
		hash ^= data[i];
		hash *= Prime;
	}
	return hash;
}

std::uint64_t FrameHash(const Frame& frame)
{
	return Fnv1a64(frame.rgb.data(), frame.rgb.size());
}

std::uint64_t PictureHasher::Hash(const Frame& frame)
{
	// Picture 0 is hashed every time; any other repeated number must mean unchanged pixels.
	if (frame.picture == 0 || frame.picture != picture_) {
		picture_ = frame.picture;
		hash_ = FrameHash(frame);
	}
	return hash_;
}

std::string HashHex(std::uint64_t hash)
{
	static constexpr char Digits[] = "0123456789abcdef";
	std::string text(16, '0');
	// Fills from the lowest digit up: 0x1F gives fourteen zeros, then "1f".
	for (int i = 15; i >= 0; --i) {
		text[static_cast<std::size_t>(i)] = Digits[hash & 0xF];
		hash >>= 4;
	}
	return text;
}

} // namespace platform
