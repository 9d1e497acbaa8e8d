#pragma once

#include "tests/support/temp_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

// Reading our pictures back with tesseract (Debian's tesseract-ocr), as a
// viewer would read them off the screen.

inline bool HaveTesseract()
{
	return std::system("command -v tesseract >/dev/null 2>&1") == 0;
}

inline constexpr const char* NoTesseract = "tesseract is not installed (Debian package tesseract-ocr)";

// A grey picture as ink: 0 is the paper, 1 full ink; row by row.
struct InkPicture {
	int width = 0;
	int height = 0;
	std::vector<double> ink;

	InkPicture(int w, int h) : width(w), height(h), ink(static_cast<std::size_t>(w * h), 0.0) {}
	double& at(int x, int y) { return ink[static_cast<std::size_t>(y * width + x)]; }
	double at(int x, int y) const { return ink[static_cast<std::size_t>(y * width + x)]; }
};

namespace ocr_detail {

// One pass of a Gaussian blur along rows (`step` 1) or columns (`step` the
// row width). The radius holds the weights above 0.1% of the centre's for
// sigmas up to 1.8.
inline void BlurPass(InkPicture& picture, double sigma, int step)
{
	constexpr int Radius = 5;
	std::array<double, 2 * Radius + 1> weights{};
	double sum = 0.0;
	for (int k = -Radius; k <= Radius; ++k) {
		weights[static_cast<std::size_t>(k + Radius)] = std::exp(-k * k / (2.0 * sigma * sigma));
		sum += weights[static_cast<std::size_t>(k + Radius)];
	}
	const std::vector<double> source = picture.ink;
	const int along = step == 1 ? picture.width : picture.height;
	for (std::size_t i = 0; i < picture.ink.size(); ++i) {
		const int position = step == 1 ? static_cast<int>(i) % picture.width : static_cast<int>(i) / picture.width;
		double value = 0.0;
		for (int k = -Radius; k <= Radius; ++k) {
			if (position + k >= 0 && position + k < along) {
				value += weights[static_cast<std::size_t>(k + Radius)] *
				         source[static_cast<std::size_t>(static_cast<int>(i) + k * step)];
			}
		}
		picture.ink[i] = value / sum;
	}
}

// The source pixels that target pixel `t` covers when `source` pixels are
// scaled to `target`, each with the share of t's area it fills.
inline std::vector<std::pair<int, double>> Coverage(int t, int source, int target)
{
	const double scale = static_cast<double>(source) / target;
	const double from = t * scale;
	const double to = (t + 1) * scale;
	std::vector<std::pair<int, double>> weights;
	for (int s = static_cast<int>(from); s < source && s < to; ++s) {
		const double overlap = std::min<double>(s + 1, to) - std::max<double>(s, from);
		if (overlap > 0.0) {
			weights.emplace_back(s, overlap / scale);
		}
	}
	return weights;
}

} // namespace ocr_detail

// A Gaussian blur, as a monitor's spot softens the pixels it shows.
inline void Blur(InkPicture& picture, double sigma)
{
	ocr_detail::BlurPass(picture, sigma, 1);
	ocr_detail::BlurPass(picture, sigma, picture.width);
}

// The picture scaled to `width` x `height`, each target pixel the mean of
// the source area it covers.
inline InkPicture Resize(const InkPicture& source, int width, int height)
{
	InkPicture across(width, source.height);
	for (int x = 0; x < width; ++x) {
		for (const auto& [s, weight] : ocr_detail::Coverage(x, source.width, width)) {
			for (int y = 0; y < source.height; ++y) {
				across.at(x, y) += weight * source.at(s, y);
			}
		}
	}
	InkPicture target(width, height);
	for (int y = 0; y < height; ++y) {
		for (const auto& [s, weight] : ocr_detail::Coverage(y, source.height, height)) {
			for (int x = 0; x < width; ++x) {
				target.at(x, y) += weight * across.at(x, s);
			}
		}
	}
	return target;
}

// The picture on a paper margin of `margin` pixels all round.
inline InkPicture WithMargin(const InkPicture& picture, int margin)
{
	InkPicture framed(picture.width + 2 * margin, picture.height + 2 * margin);
	for (int y = 0; y < picture.height; ++y) {
		for (int x = 0; x < picture.width; ++x) {
			framed.at(x + margin, y + margin) = picture.at(x, y);
		}
	}
	return framed;
}

// Writes the picture as a PGM, dark ink on white paper.
inline void SavePgm(const InkPicture& picture, const std::filesystem::path& path)
{
	std::string pixels(picture.ink.size(), '\0');
	for (std::size_t i = 0; i < picture.ink.size(); ++i) {
		const double ink = std::clamp(picture.ink[i], 0.0, 1.0);
		pixels[i] = static_cast<char>(static_cast<int>(255.0 * (1.0 - ink) + 0.5));
	}
	std::ofstream out(path, std::ios::binary);
	out << "P5\n" << picture.width << ' ' << picture.height << "\n255\n" << pixels;
}

// What tesseract reads in the picture, one text line a line. `options` are
// further command-line options (a page segmentation mode, -c settings). The
// picture and the text are kept beside each other under `name` in the test's
// own folder. Fails the test if tesseract fails.
inline std::string ReadBack(const InkPicture& picture, std::string_view name, const std::string& options)
{
	const auto image = TempPath(std::string(name) + ".pgm");
	const auto base = TempPath(name);
	SavePgm(picture, image);
	const std::string command =
	    "OMP_THREAD_LIMIT=1 tesseract '" + image.string() + "' '" + base.string() + "' " + options + " quiet";
	EXPECT_EQ(std::system(command.c_str()), 0) << command;
	std::ifstream in(base.string() + ".txt");
	return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The table of edit distances between the prefixes of two sequences:
// entry [i][j] is the cheapest way to turn a's first i elements into b's
// first j, where an insertion or deletion costs 1 and a substitution what
// `substitution` says (by default 1 for unequal elements, 0 for equal).
template <typename Sequence, typename Cost> auto EditTable(const Sequence& a, const Sequence& b, Cost substitution)
{
	using Distance = decltype(substitution(a[0], b[0]));
	std::vector<std::vector<Distance>> d(a.size() + 1, std::vector<Distance>(b.size() + 1));
	for (std::size_t i = 0; i <= a.size(); ++i) {
		d[i][0] = static_cast<Distance>(i);
	}
	for (std::size_t j = 0; j <= b.size(); ++j) {
		d[0][j] = static_cast<Distance>(j);
	}
	for (std::size_t i = 1; i <= a.size(); ++i) {
		for (std::size_t j = 1; j <= b.size(); ++j) {
			d[i][j] = std::min({d[i - 1][j] + Distance{1}, d[i][j - 1] + Distance{1},
			                    d[i - 1][j - 1] + substitution(a[i - 1], b[j - 1])});
		}
	}
	return d;
}
template <typename Sequence> std::vector<std::vector<int>> EditTable(const Sequence& a, const Sequence& b)
{
	return EditTable(a, b, [](const auto& x, const auto& y) { return x == y ? 0 : 1; });
}

} // namespace test_support
