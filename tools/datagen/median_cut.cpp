/*
 * Reduces a full-colour picture to a small palette and then maps its pixels onto palette entries.
 * MedianCut counts pixels on a 6-bit grid, splits the set of used colours into boxes and averages
 * each box to one colour. Diffuse picks the nearest permitted entry per pixel and hands part of
 * the rounding error to pixels not yet visited. The two share no state: the caller places the
 * chosen colours in a 256-entry table and lists the usable indices before calling Diffuse.
 */
#include "median_cut.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace datagen {
namespace {

struct Box {
	std::vector<std::uint32_t> colours; // packed 6-bit colours present in the box
	// Sum of the histogram counts of `colours`; a split has to recompute it for both halves, since
	// scoring and averaging rely on it.
	long long weight = 0;
};

// Axis 0, 1, 2 is red, green, blue: the shift is 12, 6 or 0.
int Channel(std::uint32_t c, int axis)
{
	return static_cast<int>((c >> (12 - 6 * axis)) & 63u);
}

} // namespace

std::vector<Rgb6> MedianCut(const std::vector<std::array<int, 3>>& pixels, int count)
{
	std::vector<long long> histogram(1u << 18, 0);
	for (const auto& p : pixels) {
		// Rounds to the nearest 6-bit step: 23 becomes 1, 24 becomes 2, and 1008 becomes 63.
		const auto r = static_cast<std::uint32_t>(std::clamp((p[0] + 8) / 16, 0, 63));
		const auto g = static_cast<std::uint32_t>(std::clamp((p[1] + 8) / 16, 0, 63));
		const auto b = static_cast<std::uint32_t>(std::clamp((p[2] + 8) / 16, 0, 63));
		++histogram[(r << 12) | (g << 6) | b];
	}
	std::vector<Box> boxes(1);
	for (std::uint32_t c = 0; c < histogram.size(); ++c) {
		if (histogram[c] > 0) {
			boxes[0].colours.push_back(c);
			boxes[0].weight += histogram[c];
		}
	}
	while (static_cast<int>(boxes.size()) < count) {
		// Split the box with the largest weighted extent along its longest axis.
		int best = -1, bestAxis = 0;
		long long bestScore = 0;
		for (std::size_t i = 0; i < boxes.size(); ++i) {
			// A single colour cannot be divided; skipping it keeps both halves of a split
			// non-empty.
			if (boxes[i].colours.size() < 2)
				continue;
			for (int axis = 0; axis < 3; ++axis) {
				int lo = 63, hi = 0;
				for (auto c : boxes[i].colours) {
					lo = std::min(lo, Channel(c, axis));
					hi = std::max(hi, Channel(c, axis));
				}
				const int weightAxis = axis == 1 ? 3 : 2; // green counts most to the eye
				const long long score = static_cast<long long>(hi - lo) * weightAxis * (boxes[i].weight + 64);
				// Ties keep the earlier box and axis. Two distinct colours differ on some axis, so
				// `best` stays -1 only when no box can be split.
				if (score > bestScore) {
					bestScore = score;
					best = static_cast<int>(i);
					bestAxis = axis;
				}
			}
		}
		if (best < 0)
			break;
		Box& box = boxes[static_cast<std::size_t>(best)];
		std::sort(box.colours.begin(), box.colours.end(), [&](std::uint32_t a, std::uint32_t b) {
			const int ca = Channel(a, bestAxis), cb = Channel(b, bestAxis);
			// Comparing the packed value on ties gives a total order, so the cut does not depend
			// on the sort algorithm.
			return ca != cb ? ca < cb : a < b;
		});
		long long half = 0, seen = 0;
		std::size_t cut = 1;
		half = box.weight / 2;
		// The bound leaves at least one colour for the upper box: counts 1, 1, 8 have half 5, and
		// the loop ends with cut 2.
		for (std::size_t i = 0; i + 1 < box.colours.size(); ++i) {
			seen += histogram[box.colours[i]];
			cut = i + 1;
			if (seen >= half)
				break;
		}
		Box upper;
		upper.colours.assign(box.colours.begin() + static_cast<long>(cut), box.colours.end());
		box.colours.resize(cut);
		box.weight = 0;
		for (auto c : box.colours)
			box.weight += histogram[c];
		for (auto c : upper.colours)
			upper.weight += histogram[c];
		boxes.push_back(std::move(upper));
	}
	std::vector<Rgb6> palette;
	for (const Box& box : boxes) {
		long long r = 0, g = 0, b = 0;
		for (auto c : box.colours) {
			r += Channel(c, 0) * histogram[c];
			g += Channel(c, 1) * histogram[c];
			b += Channel(c, 2) * histogram[c];
		}
		// Without pixels the one box is empty; the divisor 1 then yields a single black entry.
		const long long w = std::max(1LL, box.weight);
		palette.push_back(
		    {static_cast<int>((r + w / 2) / w), static_cast<int>((g + w / 2) / w), static_cast<int>((b + w / 2) / w)});
	}
	return palette;
}

std::vector<std::uint8_t> Diffuse(const std::vector<std::array<int, 3>>& pixels, int width, int height,
                                  const std::array<Rgb6, 256>& palette, const std::vector<int>& allowed,
                                  const std::vector<int>& strength16)
{
	std::vector<std::uint8_t> out(pixels.size(), 0);
	// Two rolling rows, each with a spare column at both ends, so that writes to x = -1 and x =
	// width stay inside the buffer.
	std::vector<std::array<int, 3>> error(static_cast<std::size_t>((width + 2) * 2), {0, 0, 0});
	auto err = [&](int row, int x) -> std::array<int, 3>& {
		return error[static_cast<std::size_t>((row & 1) * (width + 2) + x + 1)];
	};
	for (int y = 0; y < height; ++y) {
		// This slot still holds the errors of the row before last and must be cleared before new
		// ones are added.
		for (int x = -1; x <= width; ++x)
			err(y + 1, x) = {0, 0, 0};
		const bool forward = (y & 1) == 0;
		for (int i = 0; i < width; ++i) {
			const int x = forward ? i : width - 1 - i;
			const int dir = forward ? 1 : -1;
			const auto& src = pixels[static_cast<std::size_t>(y * width + x)];
			std::array<int, 3> want{};
			for (int k = 0; k < 3; ++k)
				want[k] = std::clamp(src[k] + err(y, x)[k] / 16, 0, 1008);
			// `allowed` must not be empty.
			int best = allowed.front();
			long long bestDistance = std::numeric_limits<long long>::max();
			for (int index : allowed) {
				const Rgb6& c = palette[static_cast<std::size_t>(index)];
				const long long dr = want[0] - c.r * 16, dg = want[1] - c.g * 16, db = want[2] - c.b * 16;
				const long long d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
				if (d < bestDistance) {
					bestDistance = d;
					best = index;
				}
			}
			out[static_cast<std::size_t>(y * width + x)] = static_cast<std::uint8_t>(best);
			const Rgb6& c = palette[static_cast<std::size_t>(best)];
			const std::array<int, 3> got{c.r * 16, c.g * 16, c.b * 16};
			for (int k = 0; k < 3; ++k) {
				// With a difference of 32 and strength 8, e is 16; the neighbours receive 112, 48,
				// 80 and 16, which read back as 7, 3, 5 and 1, together half the difference.
				const int e = (want[k] - got[k]) * strength16[static_cast<std::size_t>(y * width + x)] /
				              16; // in 1/16 units after the weights
				err(y, x + dir)[k] += e * 7;
				err(y + 1, x - dir)[k] += e * 3;
				err(y + 1, x)[k] += e * 5;
				err(y + 1, x + dir)[k] += e * 1;
			}
		}
	}
	return out;
}

} // namespace datagen
