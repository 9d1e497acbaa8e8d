#pragma once

#include <array>
#include <cstdint>

namespace titles {

// Title text blocks before mapping: per screen a count byte (lines + 1), then per line a
// length byte and the line's ASCII characters; a 0 byte ends the block.
extern const std::array<std::uint8_t, 98> OpeningText;
extern const std::array<std::uint8_t, 216> ClosingText;

} // namespace titles
