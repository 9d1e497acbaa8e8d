#pragma once

// Palette choice and error-diffusion mapping for the generated pictures.

#include <array>
#include <cstdint>
#include <vector>

namespace datagen {

struct Rgb6 {
	int r, g, b; // 0..63 each
};

// Chooses up to `count` colours for a full-colour image (components 0..63 as 16x fixed
// point, i.e. 0..1008) by median cut over the 6-bit colour histogram.
std::vector<Rgb6> MedianCut(const std::vector<std::array<int, 3>>& pixels, int count);

// Maps a full-colour image (16x fixed point, 0..1008) to palette indices with serpentine
// Floyd-Steinberg error diffusion; `allowed` lists the palette entries that may be used.
// `strength16` gives, per pixel, the share of its error (in 16ths) passed to its neighbours.
std::vector<std::uint8_t> Diffuse(const std::vector<std::array<int, 3>>& pixels, int width, int height,
                                  const std::array<Rgb6, 256>& palette, const std::vector<int>& allowed,
                                  const std::vector<int>& strength16);

} // namespace datagen
