#pragma once

#include <array>
#include <cstdint>

namespace leaflet {

// Two-valued glyph image, 640 x 11, one byte (0 or 1) per pixel, rows one after another.
// The glyph of code k fills columns (k - 32) * 8 .. (k - 32) * 8 + 7.
extern const std::array<std::uint8_t, 7040> LeafletFont;

} // namespace leaflet
