#pragma once

#include <array>
#include <cstdint>

namespace reveal {

// The colours of the reveal picture: 256 entries of red, green, blue (0..63); entry 0 is
// black and entry 255 white.
extern const std::array<std::uint8_t, 768> RevealPalette;

} // namespace reveal
