// Draws the leaflet background: 320 x 200 pixels, shown line-doubled (pixel aspect 5:6),
// a dark, calm night sky with faint nebulae, sparse stars and the thin ellipses of an orbit
// around a dim planet, so that grey text stays readable everywhere.
//
// Only colours that exist while the reader runs may be used: the BIOS default palette with
// the reader's own entries (32..63 and 64, 96, ..., 224) loaded over it, and not entries
// 1..31, which hold the text's grey ramp. Of those, only dark ones are chosen here.
//
// Usage: leaflet_background OUTPUT.raw [PREVIEW.ppm]

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <vector>

#include "bios_palette.h"
#include "image_io.h"
#include "median_cut.h"

namespace {

constexpr int Width = 320;
constexpr int Height = 200;
constexpr int Brightest = 16; // no component of a chosen colour above this

std::array<datagen::Rgb6, 256> ReaderPalette()
{
	auto p = datagen::BiosDefaultPalette();
	p[32] = {14, 0, 0};
	for (int i = 33; i < 64; ++i)
		p[static_cast<std::size_t>(i)] = {0, 0, 0};
	for (int k = 0; k < 6; ++k)
		p[static_cast<std::size_t>(64 + 32 * k)] = {21 + 7 * k, 0, 0};
	p[0] = {0, 0, 0};
	return p;
}

std::uint32_t Hash(int x, int y, std::uint32_t seed)
{
	std::uint32_t h =
	    static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u + seed * 2246822519u;
	h = (h ^ (h >> 13)) * 1274126177u;
	return h ^ (h >> 16);
}

// Smooth value noise in 0..1, lattice spacing `cell` (in screen-square units).
double Noise(double x, double y, double cell, std::uint32_t seed)
{
	const double fx = x / cell, fy = y / cell;
	const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
	const double tx = fx - ix, ty = fy - iy;
	const double sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
	auto v = [&](int a, int b) { return (Hash(ix + a, iy + b, seed) & 0xFFFF) / 65535.0; };
	const double top = v(0, 0) + (v(1, 0) - v(0, 0)) * sx;
	const double bottom = v(0, 1) + (v(1, 1) - v(0, 1)) * sx;
	return top + (bottom - top) * sy;
}

double Clouds(double x, double y, std::uint32_t seed)
{
	return 0.5 * Noise(x, y, 96, seed) + 0.3 * Noise(x, y, 40, seed + 1) + 0.2 * Noise(x, y, 16, seed + 2);
}

} // namespace

int main(int argc, char** argv)
{
	if (argc < 2) {
		std::cerr << "usage: leaflet_background OUTPUT.raw [PREVIEW.ppm]\n";
		return 2;
	}
	const auto palette = ReaderPalette();
	std::vector<int> allowed;
	for (int i = 0; i < 256; ++i) {
		if (i >= 1 && i <= 31)
			continue;
		const auto& c = palette[static_cast<std::size_t>(i)];
		if (std::max({c.r, c.g, c.b}) <= Brightest)
			allowed.push_back(i);
	}

	// Full-colour picture in 6-bit units; x and y in square units (a pixel is 5 wide, 6 tall).
	std::vector<std::array<int, 3>> pixels(static_cast<std::size_t>(Width * Height));
	const double planetX = 250 * 5.0, planetY = 150 * 6.0, planetR = 190.0;
	for (int y = 0; y < Height; ++y) {
		for (int x = 0; x < Width; ++x) {
			const double sx = x * 5.0, sy = y * 6.0;
			const double nebula = Clouds(sx, sy, 7);
			const double veil = Clouds(sx + 400, sy, 11);
			double r = 1.0 + 5.0 * nebula * nebula + 3.0 * veil * veil;
			double g = 1.0 + 3.0 * veil * veil;
			double b = 5.0 + 8.0 * nebula + 2.0 * veil;
			// Dim planet, lit from the upper left, with a faint rim.
			const double dx = (sx - planetX) / planetR, dy = (sy - planetY) / planetR;
			const double d2 = dx * dx + dy * dy;
			if (d2 < 1.0) {
				const double z = std::sqrt(1.0 - d2);
				const double light = std::max(0.0, (-dx * 0.6 - dy * 0.5 + z * 0.6));
				const double band = 0.5 + 0.5 * Noise(0, (dy + 1.0) * 300.0, 24, 5);
				r = 2.0 + 9.0 * light * band;
				g = 1.0 + 5.0 * light * band;
				b = 4.0 + 7.0 * light;
			}
			// Orbit: a thin tilted ellipse around the planet, hidden behind it at the back.
			const double ox = (sx - planetX) / (planetR * 3.2),
			             oy = (sy - planetY + (sx - planetX) * 0.22) / (planetR * 0.7);
			const double ring = std::fabs(std::sqrt(ox * ox + oy * oy) - 1.0);
			const bool behind = d2 < 1.0 && oy < 0;
			if (ring < 0.012 && !behind) {
				r += 3.0;
				g += 4.0;
				b += 5.0;
			}
			// Sparse stars, a few a little brighter.
			const std::uint32_t h = Hash(x, y, 3);
			if (d2 >= 1.0 && (h & 1023u) < 3u) {
				const double s = (h >> 10 & 3u) == 0 ? 8.0 : 4.0;
				r += s;
				g += s;
				b += s;
			}
			pixels[static_cast<std::size_t>(y * Width + x)] = {static_cast<int>(std::clamp(r, 0.0, 16.0) * 16.0),
			                                                   static_cast<int>(std::clamp(g, 0.0, 16.0) * 16.0),
			                                                   static_cast<int>(std::clamp(b, 0.0, 16.0) * 16.0)};
		}
	}
	const auto indices = datagen::Diffuse(pixels, Width, Height, palette, allowed, 12);
	if (!datagen::WriteFile(argv[1], indices))
		return 1;
	if (argc > 2) {
		std::vector<std::uint8_t> rgb(static_cast<std::size_t>(Width * 5 * Height * 6 * 3));
		for (int y = 0; y < Height * 6; ++y) {
			for (int x = 0; x < Width * 5; ++x) {
				const auto& c = palette[indices[static_cast<std::size_t>((y / 6) * Width + x / 5)]];
				const std::size_t at = static_cast<std::size_t>((y * Width * 5 + x) * 3);
				rgb[at] = datagen::Dac8(c.r);
				rgb[at + 1] = datagen::Dac8(c.g);
				rgb[at + 2] = datagen::Dac8(c.b);
			}
		}
		if (!datagen::WritePpm(argv[2], Width * 5, Height * 6, rgb))
			return 1;
	}
	return 0;
}
