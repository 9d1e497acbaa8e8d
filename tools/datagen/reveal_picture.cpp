// Draws the picture of the reveal: a ray-traced evening scene (mirror spheres over a
// chequered plain at sunset) with the party's logo in the sky, 320 x 400 pixels shown at a
// pixel aspect of 5:3. The picture is quantised to 256 colours (entry 0 black, entry 255
// white, 254 chosen by median cut), error-diffused, and cut at row 200 into two raw images.
// The palette goes out as the C++ source of the program's reveal palette.
//
// Usage: reveal_picture TYPEFACE.ttf TOP.raw BOTTOM.raw PALETTE.cpp [PREVIEW.ppm]

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "image_io.h"
#include "median_cut.h"

namespace {

constexpr int Width = 320;
constexpr int Height = 400;
constexpr int Samples = 3; // per axis

struct Vec {
	double x, y, z;
};
Vec operator+(Vec a, Vec b)
{
	return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec operator-(Vec a, Vec b)
{
	return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec operator*(Vec a, double s)
{
	return {a.x * s, a.y * s, a.z * s};
}
Vec Mul(Vec a, Vec b)
{
	return {a.x * b.x, a.y * b.y, a.z * b.z};
}
double Dot(Vec a, Vec b)
{
	return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec Norm(Vec a)
{
	return a * (1.0 / std::sqrt(Dot(a, a)));
}
Vec Mix(Vec a, Vec b, double t)
{
	return a * (1.0 - t) + b * t;
}

struct Sphere {
	Vec centre;
	double radius;
	Vec colour;
	double mirror;
};

const Sphere Spheres[] = {
    {{0.0, 1.35, 3.0}, 1.35, {0.9, 0.92, 1.0}, 0.85},  {{-2.7, 0.8, 4.1}, 0.8, {0.95, 0.2, 0.25}, 0.35},
    {{2.55, 0.95, 2.6}, 0.95, {0.2, 0.55, 1.0}, 0.45}, {{1.25, 0.38, 0.9}, 0.38, {1.0, 0.82, 0.3}, 0.3},
    {{-1.35, 0.3, 0.6}, 0.3, {0.3, 0.95, 0.5}, 0.4},
};

const Vec SunDirection = Norm({-0.35, 0.16, 1.0});
const Vec SunColour = {1.0, 0.82, 0.6};
// A soft light from behind the camera's right shoulder, so that the balls' faces are lit
// and carry a highlight towards the viewer while the sun sets behind them.
const Vec FillDirection = Norm({0.5, 0.7, -0.75});
const Vec FillColour = {0.8, 0.78, 0.9};

double Power(double v, int squarings)
{
	for (int i = 0; i < squarings; ++i)
		v *= v;
	return v;
}

Vec Sky(Vec d)
{
	const double up = std::clamp(d.y, 0.0, 1.0);
	const double t = std::sqrt(up);
	const Vec horizon{1.0, 0.55, 0.3};
	const Vec middle{0.55, 0.22, 0.45};
	const Vec zenith{0.05, 0.03, 0.2};
	Vec c = t < 0.35 ? Mix(horizon, middle, t / 0.35) : Mix(middle, zenith, (t - 0.35) / 0.65);
	const double g = std::max(0.0, Dot(d, SunDirection));
	c = c + SunColour * (0.6 * Power(g, 6) + 0.35 * Power(g, 3));
	if (g > 0.9993)
		c = Vec{1.0, 0.97, 0.85};
	return c;
}

bool HitSphere(const Sphere& s, Vec origin, Vec d, double& t)
{
	const Vec oc = origin - s.centre;
	const double b = Dot(oc, d);
	const double c = Dot(oc, oc) - s.radius * s.radius;
	const double disc = b * b - c;
	if (disc < 0)
		return false;
	const double root = std::sqrt(disc);
	t = -b - root;
	if (t < 1e-4)
		t = -b + root;
	return t > 1e-4;
}

bool Shadowed(Vec p, Vec towardsLight)
{
	double t;
	for (const Sphere& s : Spheres) {
		if (HitSphere(s, p, towardsLight, t))
			return true;
	}
	return false;
}

Vec Trace(Vec origin, Vec d, int depth)
{
	double nearest = 1e30;
	const Sphere* hit = nullptr;
	for (const Sphere& s : Spheres) {
		double t;
		if (HitSphere(s, origin, d, t) && t < nearest) {
			nearest = t;
			hit = &s;
		}
	}
	double floorT = d.y < -1e-6 ? -origin.y / d.y : 1e30;
	if (hit == nullptr && floorT >= 1e30)
		return Sky(d);
	if (hit != nullptr && nearest < floorT) {
		const Vec p = origin + d * nearest;
		const Vec n = Norm(p - hit->centre);
		const double diffuse = Shadowed(p, SunDirection) ? 0.0 : std::max(0.0, Dot(n, SunDirection));
		const double fill = Shadowed(p, FillDirection) ? 0.0 : std::max(0.0, Dot(n, FillDirection));
		const Vec r = d - n * (2.0 * Dot(d, n));
		const double specular = diffuse > 0 ? Power(std::max(0.0, Dot(r, SunDirection)), 6) : 0.0;
		const double fillSpecular = fill > 0 ? Power(std::max(0.0, Dot(r, FillDirection)), 7) : 0.0;
		const Vec ambient = Mix(Vec{0.35, 0.2, 0.35}, Vec{0.2, 0.15, 0.4}, 0.5 + 0.5 * n.y);
		Vec local = Mul(hit->colour, ambient + SunColour * (0.9 * diffuse) + FillColour * (0.85 * fill));
		Vec reflected = depth < 4 ? Trace(p, r, depth + 1) : Sky(r);
		return local * (1.0 - hit->mirror) + Mul(reflected, hit->colour) * hit->mirror + SunColour * specular +
		       FillColour * (0.9 * fillSpecular);
	}
	const Vec p = origin + d * floorT;
	const bool dark = ((static_cast<long>(std::floor(p.x)) + static_cast<long>(std::floor(p.z))) & 1) != 0;
	const Vec tile = dark ? Vec{0.12, 0.06, 0.22} : Vec{0.75, 0.68, 0.8};
	const double light = Shadowed(p, SunDirection) ? 0.25 : 0.25 + 0.75 * SunDirection.y * 3.0;
	Vec c = tile * light;
	if (depth < 4) {
		const Vec r{d.x, -d.y, d.z};
		c = c * 0.65 + Trace(p, r, depth + 1) * 0.35;
	}
	const double fog = floorT / (floorT + 40.0);
	return Mix(c, Sky(Vec{d.x, 0.0, d.z}), fog);
}

std::vector<Vec> RenderScene()
{
	std::vector<Vec> image(static_cast<std::size_t>(Width * Height));
	const Vec eye{0.0, 1.7, -5.2};
	const Vec forward = Norm({0.0, 0.02, 1.0});
	const Vec right{1.0, 0.0, 0.0};
	const Vec up = Norm({0.0, forward.z, -forward.y});
	const double tanHalf = 0.5;
	for (int y = 0; y < Height; ++y) {
		for (int x = 0; x < Width; ++x) {
			Vec sum{0, 0, 0};
			for (int sy = 0; sy < Samples; ++sy) {
				for (int sx = 0; sx < Samples; ++sx) {
					const double u = ((x + (sx + 0.5) / Samples) / Width * 2.0 - 1.0) * tanHalf * 4.0 / 3.0;
					const double v = (1.0 - (y + (sy + 0.5) / Samples) / Height * 2.0) * tanHalf;
					sum = sum + Trace(eye, Norm(forward + right * u + up * v), 0);
				}
			}
			image[static_cast<std::size_t>(y * Width + x)] = sum * (1.0 / (Samples * Samples));
		}
	}
	return image;
}

// Coverage (0..255) of a line of text set with a horizontal squeeze of 3/5 for the mode's
// 5:3 pixels, centred on column 160 with its baseline at `baseline`.
std::vector<int> SetText(FT_Face face, const std::string& text, int ppem, int baseline, int spacing)
{
	std::vector<int> cover(static_cast<std::size_t>(Width * Height), 0);
	FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(ppem * 3 / 5), static_cast<FT_UInt>(ppem));
	int total = 0;
	for (char c : text) {
		FT_Load_Char(face, static_cast<unsigned char>(c), FT_LOAD_NO_HINTING);
		total += static_cast<int>(face->glyph->advance.x >> 6) + spacing;
	}
	int pen = (Width - total + spacing) / 2;
	for (char c : text) {
		FT_Load_Char(face, static_cast<unsigned char>(c), FT_LOAD_RENDER | FT_LOAD_NO_HINTING);
		const FT_GlyphSlot g = face->glyph;
		for (unsigned row = 0; row < g->bitmap.rows; ++row) {
			for (unsigned col = 0; col < g->bitmap.width; ++col) {
				const int x = pen + g->bitmap_left + static_cast<int>(col);
				const int y = baseline - g->bitmap_top + static_cast<int>(row);
				if (x < 0 || y < 0 || x >= Width || y >= Height)
					continue;
				int& at = cover[static_cast<std::size_t>(y * Width + x)];
				at = std::max(at,
				              static_cast<int>(g->bitmap.buffer[row * static_cast<unsigned>(g->bitmap.pitch) + col]));
			}
		}
		pen += static_cast<int>(g->advance.x >> 6) + spacing;
	}
	return cover;
}

// Grows a coverage map by `radius` pixels (a rounded square), for outlines and shadows.
std::vector<int> Grow(const std::vector<int>& cover, int radius)
{
	std::vector<int> out(cover.size(), 0);
	for (int y = 0; y < Height; ++y) {
		for (int x = 0; x < Width; ++x) {
			int best = 0;
			for (int dy = -radius; dy <= radius; ++dy) {
				for (int dx = -radius; dx <= radius; ++dx) {
					if (dx * dx + dy * dy > radius * radius + radius)
						continue;
					const int sx = x + dx, sy = y + dy;
					if (sx < 0 || sy < 0 || sx >= Width || sy >= Height)
						continue;
					best = std::max(best, cover[static_cast<std::size_t>(sy * Width + sx)]);
				}
			}
			out[static_cast<std::size_t>(y * Width + x)] = best;
		}
	}
	return out;
}

void Blend(std::vector<Vec>& image, const std::vector<int>& cover, int dx, int dy, double opacity, auto colourAt)
{
	for (int y = 0; y < Height; ++y) {
		for (int x = 0; x < Width; ++x) {
			const int sx = x - dx, sy = y - dy;
			if (sx < 0 || sy < 0 || sx >= Width || sy >= Height)
				continue;
			const double a = cover[static_cast<std::size_t>(sy * Width + sx)] / 255.0 * opacity;
			if (a <= 0)
				continue;
			Vec& p = image[static_cast<std::size_t>(y * Width + x)];
			p = Mix(p, colourAt(x, y), a);
		}
	}
}

// The chrome fill of the logo: pale sky above a dark horizon band, warm ground below.
Vec Chrome(double t)
{
	if (t < 0.48)
		return Mix(Vec{0.95, 0.97, 1.0}, Vec{0.35, 0.45, 0.85}, t / 0.48);
	if (t < 0.52)
		return Mix(Vec{0.35, 0.45, 0.85}, Vec{0.12, 0.06, 0.25}, (t - 0.48) / 0.04);
	return Mix(Vec{0.9, 0.45, 0.15}, Vec{1.0, 0.93, 0.6}, (t - 0.52) / 0.48);
}

// The first row where a coverage map is more than half covered: the letters' cap height.
int TopRow(const std::vector<int>& cover)
{
	for (int y = 0; y < Height; ++y) {
		for (int x = 0; x < Width; ++x) {
			if (cover[static_cast<std::size_t>(y * Width + x)] > 127)
				return y;
		}
	}
	return 0;
}

void DrawLogo(FT_Face face, std::vector<Vec>& image)
{
	const int baseline = 96;
	const auto logo = SetText(face, "ORBITALIS", 80, baseline, 1);
	const int top = TopRow(logo); // the chrome starts at the cap height
	const auto outline = Grow(logo, 2);
	Blend(image, Grow(logo, 3), 4, 5, 0.55, [](int, int) { return Vec{0.02, 0.0, 0.05}; });
	Blend(image, outline, 0, 0, 1.0, [](int, int) { return Vec{0.05, 0.02, 0.12}; });
	Blend(image, logo, 0, 0, 1.0, [&](int, int y) { return Chrome((y - top) / double(baseline - top)); });

	const auto year = SetText(face, "- 1995 -", 30, 134, 2);
	Blend(image, Grow(year, 2), 0, 0, 0.9, [](int, int) { return Vec{0.05, 0.02, 0.12}; });
	Blend(image, year, 0, 0, 1.0, [](int, int y) {
		return Mix(Vec{1.0, 0.95, 0.7}, Vec{1.0, 0.6, 0.25}, (y - 112) / 22.0);
	});

	const auto place = SetText(face, "KESTRATH  28-30 JULY", 24, 384, 2);
	Blend(image, Grow(place, 2), 0, 0, 0.85, [](int, int) { return Vec{0.03, 0.01, 0.08}; });
	Blend(image, place, 0, 0, 1.0, [](int, int) { return Vec{0.92, 0.9, 1.0}; });
}

// Error-diffusion strength per pixel: full where the picture has detail, less in smooth
// areas, whose passed-on error would otherwise break thin bright lines into dots.
std::vector<int> DitherStrength(const std::vector<std::array<int, 3>>& pixels)
{
	std::vector<int> strength(pixels.size());
	auto luma = [&](int x, int y) {
		const auto& p =
		    pixels[static_cast<std::size_t>(std::clamp(y, 0, Height - 1) * Width + std::clamp(x, 0, Width - 1))];
		return 3 * p[0] + 4 * p[1] + 2 * p[2];
	};
	for (int y = 0; y < Height; ++y) {
		for (int x = 0; x < Width; ++x) {
			int lo = luma(x, y), hi = lo;
			for (int dy = -1; dy <= 1; ++dy) {
				for (int dx = -1; dx <= 1; ++dx) {
					lo = std::min(lo, luma(x + dx, y + dy));
					hi = std::max(hi, luma(x + dx, y + dy));
				}
			}
			const int contrast = (hi - lo) / 9; // in 16ths of a 6-bit step
			strength[static_cast<std::size_t>(y * Width + x)] = contrast < 48 ? 8 : 14;
		}
	}
	return strength;
}

std::string PaletteSource(const std::array<datagen::Rgb6, 256>& palette)
{
	std::ostringstream out;
	out << "// Generated by tools/datagen/reveal_picture together with the two reveal images; do not edit.\n"
	       "#include \"reveal/reveal_palette.h\"\n\n"
	       "namespace reveal {\n\n"
	       "const std::array<std::uint8_t, 768> RevealPalette = {\n";
	for (int i = 0; i < 256; ++i) {
		const auto& c = palette[static_cast<std::size_t>(i)];
		if (i % 4 == 0)
			out << "   ";
		out << " " << c.r << ", " << c.g << ", " << c.b << ",";
		if (i % 4 == 3)
			out << "\n";
	}
	out << "};\n\n}  // namespace reveal\n";
	return out.str();
}

} // namespace

int main(int argc, char** argv)
{
	if (argc < 5) {
		std::cerr << "usage: reveal_picture TYPEFACE.ttf TOP.raw BOTTOM.raw PALETTE.cpp [PREVIEW.ppm]\n";
		return 2;
	}
	FT_Library library;
	FT_Face face;
	if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, argv[1], 0, &face) != 0) {
		std::cerr << "reveal_picture: cannot open typeface " << argv[1] << "\n";
		return 1;
	}
	std::vector<Vec> image = RenderScene();
	DrawLogo(face, image);
	FT_Done_Face(face);
	FT_Done_FreeType(library);

	std::vector<std::array<int, 3>> pixels(image.size());
	for (std::size_t i = 0; i < image.size(); ++i) {
		const Vec& p = image[i];
		pixels[i] = {static_cast<int>(std::clamp(p.x, 0.0, 1.0) * 1008.0 + 0.5),
		             static_cast<int>(std::clamp(p.y, 0.0, 1.0) * 1008.0 + 0.5),
		             static_cast<int>(std::clamp(p.z, 0.0, 1.0) * 1008.0 + 0.5)};
	}
	std::array<datagen::Rgb6, 256> palette{};
	palette[255] = {63, 63, 63};
	const auto chosen = datagen::MedianCut(pixels, 254);
	for (std::size_t i = 0; i < chosen.size(); ++i)
		palette[i + 1] = chosen[i];
	std::vector<int> allowed;
	for (int i = 0; i < static_cast<int>(chosen.size()) + 1; ++i)
		allowed.push_back(i);
	allowed.push_back(255);
	const auto indices = datagen::Diffuse(pixels, Width, Height, palette, allowed, DitherStrength(pixels));

	const auto half = static_cast<std::ptrdiff_t>(Width * Height / 2);
	if (!datagen::WriteFile(argv[2], {indices.begin(), indices.begin() + half}) ||
	    !datagen::WriteFile(argv[3], {indices.begin() + half, indices.end()})) {
		return 1;
	}
	std::ofstream source(argv[4], std::ios::binary);
	source << PaletteSource(palette);
	if (!source) {
		std::cerr << "reveal_picture: cannot write " << argv[4] << "\n";
		return 1;
	}
	if (argc > 5) {
		// Preview at the screen's shape: every pixel 5 wide and 3 tall.
		std::vector<std::uint8_t> rgb(static_cast<std::size_t>(Width * 5 * Height * 3 * 3));
		for (int y = 0; y < Height * 3; ++y) {
			for (int x = 0; x < Width * 5; ++x) {
				const auto& c = palette[indices[static_cast<std::size_t>((y / 3) * Width + x / 5)]];
				const std::size_t at = static_cast<std::size_t>((y * Width * 5 + x) * 3);
				rgb[at] = datagen::Dac8(c.r);
				rgb[at + 1] = datagen::Dac8(c.g);
				rgb[at + 2] = datagen::Dac8(c.b);
			}
		}
		if (!datagen::WritePpm(argv[5], Width * 5, Height * 3, rgb))
			return 1;
	}
	return 0;
}
