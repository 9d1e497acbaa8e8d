#pragma once

#include <cstdint>
#include <span>

namespace leaflet {

// Control bytes of the leaflet text.
inline constexpr std::uint8_t LineEnd = 0x01;  // ends a line that is not its page's last
inline constexpr std::uint8_t PageMark = 0x02; // ends a page's last line
inline constexpr std::uint8_t TextEnd = '%';   // follows the last PageMark
inline constexpr std::uint8_t Space = ' ';

// Codes with a cell in the font image: 80 cells a row.
inline constexpr std::uint8_t FirstFontCode = 32;
inline constexpr std::uint8_t LastFontCode = 111;

// The text byte at `index`. The end of the buffer reads as TextEnd, so a
// text that lacks its end mark still ends the reader.
inline std::uint8_t TextByte(std::span<const std::uint8_t> text, std::uint16_t index)
{
	return index < text.size() ? text[index] : TextEnd;
}

} // namespace leaflet
