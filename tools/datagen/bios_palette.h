#pragma once

// The 256-colour palette that the BIOS loads with mode 13h (6-bit
// components): the emulated BIOS's own table, in the generators' colours.

#include "platform/services/default_palettes.h"

#include <array>
#include <cstddef>

#include "median_cut.h"

namespace datagen {

inline std::array<Rgb6, 256> BiosDefaultPalette()
{
	const platform::DacTable dac = platform::DefaultPalette256();
	std::array<Rgb6, 256> palette{};
	for (std::size_t i = 0; i < palette.size(); ++i) {
		palette[i] = {dac[i][0], dac[i][1], dac[i][2]};
	}
	return palette;
}

} // namespace datagen
