#pragma once

#include <array>
#include <cstdint>

namespace platform {

using DacTable = std::array<std::array<std::uint8_t, 3>, 256>;

// The 64 colours of the EGA set in DAC entries 0-63 (the text modes'
// palette), the rest black.
DacTable EgaPalette();

// The default 256-colour palette of mode 13h: the 16 text colours, 16
// greys, 9 blocks of 24 hues at three intensities and saturations, and 8
// black entries.
DacTable DefaultPalette256();

} // namespace platform
