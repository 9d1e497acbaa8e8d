// Draws the leaflet background: 320 x 200 pixels, shown line-doubled (pixel aspect 5:6):
// a black night sky with a faint nebula, sparse stars, a dim red planet and the thin ellipse
// of an orbit around it, so that grey text stays readable everywhere.
//
// Only colours that exist while the reader runs may be used: the BIOS default palette with
// the reader's own entries (32..63 and 64, 96, ..., 224) loaded over it, and not entries
// 1..31, which hold the text's grey ramp. Of those the picture takes a few dark ones by
// index. Between two of them it shades with an ordered 4 x 4 threshold pattern, which keeps
// even areas even; the sky between the accents is plain black.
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

namespace {

constexpr int Width = 320;
constexpr int Height = 200;
constexpr double PixelWidth = 5.0, PixelHeight = 6.0; // square units of one pixel on the screen

// Colours by index, all with no component above 16.
constexpr std::uint8_t Black = 0;
constexpr std::uint8_t DeepBlue = 176;  // 0, 0, 16
constexpr std::uint8_t Violet = 178;    // 8, 0, 16
constexpr std::uint8_t OrbitBlue = 222; // 8, 12, 16
constexpr std::uint8_t DimStar = 200;   // 8, 8, 16
constexpr std::uint8_t BlueStar = 225;  // 12, 11, 16
constexpr std::uint8_t WarmStar = 236;  // 16, 16, 11
constexpr std::uint8_t Moon = 235;      // 16, 15, 11
// The planet's shades from its dark side to its lit edge: black, then reds and browns.
constexpr std::array<std::uint8_t, 5> PlanetShades = {0, 32, 184, 185, 186};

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

// Smooth value noise in 0..1, lattice spacing `cell` (in square units).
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

// Ordered threshold of pixel (x, y), in (0, 1).
double Threshold(int x, int y)
{
	static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
	return (bayer[y & 3][x & 3] + 0.5) / 16.0;
}

// Shade `level` (0..shades-1, fractional) of a ramp at pixel (x, y), ordered between steps.
std::uint8_t Ordered(const std::uint8_t* shades, int count, double level, int x, int y)
{
	level = std::clamp(level, 0.0, count - 1.0);
	const int low = static_cast<int>(std::floor(level));
	const int step = level - low > Threshold(x, y) && low + 1 < count ? low + 1 : low;
	return shades[step];
}

struct Planet {
	double x = 250 * PixelWidth, y = 150 * PixelHeight, radius = 190.0;
};

// The orbit: an ellipse tilted across the planet, a = 3.2 and b = 0.7 planet radii.
struct Orbit {
	double a = 190.0 * 3.2, b = 190.0 * 0.7, tilt = -0.22; // tilt: rise per unit to the right
};

void DrawSky(std::vector<std::uint8_t>& image)
{
	// A faint nebula across the upper left: a band of clouds, shaded in blue with violet at
	// its densest, never covering more than a third of its pixels.
	const std::uint8_t nebula[] = {Black, DeepBlue, Violet};
	for (int y = 0; y < Height; ++y) {
		for (int x = 0; x < Width; ++x) {
			const double sx = x * PixelWidth, sy = y * PixelHeight;
			const double across = (sx * 0.45 + sy - 620.0) / 260.0; // distance from the band's axis
			const double band = std::exp(-across * across);
			const double cloud = 0.6 * Noise(sx, sy, 110, 7) + 0.4 * Noise(sx, sy, 38, 8);
			const double density = std::max(0.0, band * (cloud - 0.35) * 1.1);
			image[static_cast<std::size_t>(y * Width + x)] = Ordered(nebula, 3, density, x, y);
		}
	}
	// Stars: single pixels, a few brighter ones with a faint cross.
	for (int y = 0; y < Height; ++y) {
		for (int x = 0; x < Width; ++x) {
			const std::uint32_t h = Hash(x, y, 3);
			if ((h & 1023u) >= 2u)
				continue;
			const std::uint32_t kind = (h >> 10) & 7u;
			auto& at = image[static_cast<std::size_t>(y * Width + x)];
			at = kind < 4 ? DimStar : kind < 6 ? BlueStar : WarmStar;
			if (kind == 7 && x > 0 && y > 0 && x + 1 < Width && y + 1 < Height) {
				for (const auto& [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}})
					image[static_cast<std::size_t>((y + dy) * Width + x + dx)] = DimStar;
			}
		}
	}
}

void DrawPlanet(std::vector<std::uint8_t>& image, const Planet& planet)
{
	for (int y = 0; y < Height; ++y) {
		for (int x = 0; x < Width; ++x) {
			const double dx = ((x + 0.5) * PixelWidth - planet.x) / planet.radius;
			const double dy = ((y + 0.5) * PixelHeight - planet.y) / planet.radius;
			const double d2 = dx * dx + dy * dy;
			if (d2 >= 1.0)
				continue;
			// Lit from the upper left; cloud bands along the latitudes.
			const double z = std::sqrt(1.0 - d2);
			const double light = std::max(0.0, -dx * 0.62 - dy * 0.48 + z * 0.62);
			const double band = 0.75 + 0.25 * Noise(0, (dy + 1.0) * 260.0, 22, 5);
			const double level = 0.35 + 3.9 * std::pow(light, 1.2) * band;
			image[static_cast<std::size_t>(y * Width + x)] =
			    Ordered(PlanetShades.data(), static_cast<int>(PlanetShades.size()), level, x, y);
		}
	}
}

// The orbit as a continuous curve: the ellipse is walked in steps much shorter than a pixel
// in screen units, and every pixel it passes is lit, except where the planet hides its far
// side. A small moon sits on it.
void DrawOrbit(std::vector<std::uint8_t>& image, const Planet& planet, const Orbit& orbit)
{
	constexpr double Pi = 3.14159265358979323846;
	const int steps = 8000;
	for (int i = 0; i < steps; ++i) {
		const double t = 2.0 * Pi * i / steps;
		const double ex = orbit.a * std::cos(t), ey = orbit.b * std::sin(t);
		const double sx = planet.x + ex, sy = planet.y + ey + orbit.tilt * ex;
		const int x = static_cast<int>(std::floor(sx / PixelWidth)), y = static_cast<int>(std::floor(sy / PixelHeight));
		if (x < 0 || y < 0 || x >= Width || y >= Height)
			continue;
		const double dx = (sx - planet.x) / planet.radius, dy = (sy - planet.y) / planet.radius;
		const bool far = std::sin(t) < 0;
		if (far && dx * dx + dy * dy < 1.0)
			continue;
		image[static_cast<std::size_t>(y * Width + x)] = OrbitBlue;
	}
	const double t = 2.45;
	const double ex = orbit.a * std::cos(t), ey = orbit.b * std::sin(t);
	const int mx = static_cast<int>((planet.x + ex) / PixelWidth);
	const int my = static_cast<int>((planet.y + ey + orbit.tilt * ex) / PixelHeight);
	for (int dy = -1; dy <= 1; ++dy) {
		for (int dx = -1; dx <= 1; ++dx)
			image[static_cast<std::size_t>((my + dy) * Width + mx + dx)] = dx * dy != 0 ? OrbitBlue : Moon;
	}
}

} // namespace

int main(int argc, char** argv)
{
	if (argc < 2) {
		std::cerr << "usage: leaflet_background OUTPUT.raw [PREVIEW.ppm]\n";
		return 2;
	}
	std::vector<std::uint8_t> image(static_cast<std::size_t>(Width * Height), Black);
	const Planet planet;
	DrawSky(image);
	DrawPlanet(image, planet);
	DrawOrbit(image, planet, Orbit{});
	if (!datagen::WriteFile(argv[1], image))
		return 1;
	if (argc > 2) {
		const auto palette = ReaderPalette();
		std::vector<std::uint8_t> rgb(static_cast<std::size_t>(Width * 5 * Height * 6 * 3));
		for (int y = 0; y < Height * 6; ++y) {
			for (int x = 0; x < Width * 5; ++x) {
				const auto& c = palette[image[static_cast<std::size_t>((y / 6) * Width + x / 5)]];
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
