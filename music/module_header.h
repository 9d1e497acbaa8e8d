#pragma once

#include "music/player_tables.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace music {

// Where a module file's head keeps its parts, for each of the two layouts.
struct ModuleLayout {
	std::size_t records;     // offset of sample record 1
	int samples;             // 31 or 15
	std::size_t songLength;  // offset of the song length; restart and orders follow
	std::uint16_t headBytes; // where the patterns start
};
inline constexpr ModuleLayout Layout31{20, 31, 950, 1084};
inline constexpr ModuleLayout Layout15{20, 15, 470, 600};
inline constexpr std::size_t TagOffset = 1080;
inline constexpr std::size_t SampleRecordBytes = 30;

// The file's 16-bit numbers are big-endian.
inline std::uint16_t BigEndian16(const std::uint8_t* bytes)
{
	return static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
}

// The row of SignatureTable whose tag the four bytes at `tag` hold, tried in
// table order; none for the 15-sample layout.
const Signature* MatchSignature(const std::uint8_t* tag);

// What a file's head says of it before anything is loaded: whether it is a
// module at all, and how many bytes its header promises (head, patterns and
// every sample's data), so a front end can warn of a file that ends early.
struct ModuleHeaderCheck {
	bool module = false;
	std::string why; // when it is not one, in a few words
	bool has31Samples = false;
	std::uint16_t channelCount = 4;
	int patternCount = 0;
	std::uint64_t promisedBytes = 0;

	bool Short(std::uint64_t file_bytes) const { return module && file_bytes < promisedBytes; }
};

// Judges the first bytes of a file (up to Layout31.headBytes of them) of
// `file_bytes` in all. The layout comes from the format tag as the loader
// chooses it. A tagged head needs a song length of 1 to 128 and orders below
// 128. Without a tag any bytes would pass as the 15-sample layout, so its
// records must be plausible too: volumes at most 64, finetune bytes below 16,
// loops within their samples, and the file must hold every pattern its
// orders reach (a download cut short loses samples, not the song).
ModuleHeaderCheck CheckModuleHeader(std::span<const std::uint8_t> head, std::uint64_t file_bytes);

} // namespace music
