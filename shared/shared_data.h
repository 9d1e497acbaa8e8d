#pragma once

#include <array>
#include <cstdint>

namespace shared {

inline constexpr std::size_t RawImageBytes = 64000;  // 320 x 200, one byte a pixel
inline constexpr std::size_t TitleFontBytes = 37050; // 78 glyph records of 475 bytes

// The buffers and variables that more than one scene reads or writes. All
// buffers start as zeros.
struct SharedData {
	std::uint8_t NoSoundFlag = 0;
	std::array<std::uint8_t, RawImageBytes> RevealTop{};
	std::array<std::uint8_t, RawImageBytes> RevealBottom{};
	std::array<std::uint8_t, RawImageBytes> LeafletBackground{};
	std::array<std::uint8_t, TitleFontBytes> TitleFont{};
	// Video offsets of the reveal's shown and hidden pages (swapped once by
	// the reveal), of the leaflet page and of the bound of the curtain close.
	std::uint16_t ShownPage = 0;
	std::uint16_t HiddenPage = 32000;
	std::uint16_t LeafletPage = 0;
	std::uint16_t LeafletPageEnd = 32000;
};

} // namespace shared
