#pragma once

#include <array>
#include <cstdint>

namespace platform {

// The 8x16 text-mode font in code page 437 order: 16 bytes per character,
// top line first, most significant bit leftmost. The BIOS loads it into
// plane 2 on a text mode set.
const std::array<std::uint8_t, 4096>& TextFont8x16();

} // namespace platform
