/*
 * Scales in two passes joined by a store of widened rows. SetSizes works out once, for each target
 * column and row, which two source pixels it mixes and in what proportion. Scale then widens just
 * the changed rows into the store and mixes stored rows downwards, taking unchanged neighbours
 * from earlier calls. So SetSizes comes first, and the first Scale after it must cover the whole
 * picture, as the store starts out zero.
 */
#include "host/output/sharp_scaler.h"

#include "host/output/display_shape.h"

#include <algorithm>
#include <cstring>

namespace host {
namespace {

constexpr std::uint32_t WeightOne = 256;

// Red and blue move together in one word, green in another, so one
// multiplication blends two channels.
std::uint32_t Blend(std::uint32_t a, std::uint32_t b, std::uint32_t weight)
{
	// The weights add up to 256, so a channel's sum is at most 255 * 256 = 65280: it fits in 16
	// bits and blue cannot carry into red.
	const std::uint32_t keep = WeightOne - weight;
	const std::uint32_t red_blue = (((a & 0xFF00FF) * keep + (b & 0xFF00FF) * weight) >> 8) & 0xFF00FF;
	const std::uint32_t green = (((a & 0x00FF00) * keep + (b & 0x00FF00) * weight) >> 8) & 0x00FF00;
	return red_blue | green;
}

} // namespace

std::vector<SharpScaler::Tap> SharpScaler::Taps(int source, int target)
{
	// Positions in 16.16 fixed point within the image enlarged by `factor`:
	// the centre of target pixel t lies at (t + 1/2) * enlarged / target - 1/2.
	const int factor = WholeFactor(target, source);
	const std::int64_t enlarged = static_cast<std::int64_t>(factor) * source;
	std::vector<Tap> taps(static_cast<std::size_t>(target));
	for (int t = 0; t < target; ++t) {
		// With source 2, target 3 and a factor of 2, t = 1 gives u = 98304, or 1.5: enlarged
		// pixels 1 and 2, which are source pixels 0 and 1, at weight 128.
		const std::int64_t u = ((2 * t + 1) * enlarged * 65536) / (2 * target) - 32768;
		Tap& tap = taps[static_cast<std::size_t>(t)];
		// Beyond the outermost centres the edge pixel stands alone at weight 0; this also keeps i
		// + 1 below inside the image.
		if (u <= 0 || u >= (enlarged - 1) * 65536) {
			const std::int64_t edge = u <= 0 ? 0 : enlarged - 1;
			tap.first = tap.second = static_cast<int>(edge / factor);
			continue;
		}
		const std::int64_t i = u >> 16;
		tap.first = static_cast<int>(i / factor);
		tap.second = static_cast<int>((i + 1) / factor);
		// Rounded to the nearest 256th, which can reach 256; within one source pixel there is
		// nothing to mix.
		tap.weight = tap.first == tap.second ? 0 : static_cast<std::uint32_t>(((u & 0xFFFF) + 128) >> 8);
	}
	return taps;
}

void SharpScaler::SetSizes(int width, int height, int target_width, int target_height)
{
	width_ = width;
	height_ = height;
	target_width_ = target_width;
	across_ = Taps(width, target_width);
	down_ = Taps(height, target_height);
	pixels_.assign(static_cast<std::size_t>(width), 0);
	widened_.assign(static_cast<std::size_t>(height) * target_width, 0);
	target_.assign(static_cast<std::size_t>(target_height) * target_width, 0);
}

void SharpScaler::EnlargeAcross(const std::uint8_t* rgb, int row)
{
	const std::uint8_t* p = rgb + static_cast<std::size_t>(row) * width_ * 3;
	for (int x = 0; x < width_; ++x, p += 3) {
		pixels_[static_cast<std::size_t>(x)] = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
	}
	std::uint32_t* out = &widened_[static_cast<std::size_t>(row) * target_width_];
	for (const Tap& tap : across_) {
		const std::uint32_t first = pixels_[static_cast<std::size_t>(tap.first)];
		*out++ = tap.weight == 0 ? first : Blend(first, pixels_[static_cast<std::size_t>(tap.second)], tap.weight);
	}
}

SharpScaler::Rows SharpScaler::Scale(const std::uint8_t* rgb, int first, int last)
{
	first = std::max(first, 0);
	last = std::min(last, height_);
	for (int row = first; row < last; ++row) {
		EnlargeAcross(rgb, row);
	}
	// The taps run in order, so the target rows reached form one run.
	Rows rows{0, 0};
	// A target row counts if either of its picture rows changed: with only row 5 new, taps 4-5,
	// 5-5 and 5-6 match.
	const auto reaches = [&](const Tap& tap) { return tap.second >= first && tap.first < last; };
	const auto begin = std::find_if(down_.begin(), down_.end(), reaches);
	const auto end = std::find_if_not(begin, down_.end(), reaches);
	rows.first = static_cast<int>(begin - down_.begin());
	rows.last = static_cast<int>(end - down_.begin());
	const auto width = static_cast<std::size_t>(target_width_);
	for (int y = rows.first; y < rows.last; ++y) {
		const Tap& tap = down_[static_cast<std::size_t>(y)];
		const std::uint32_t* a = &widened_[static_cast<std::size_t>(tap.first) * width];
		std::uint32_t* out = &target_[static_cast<std::size_t>(y) * width];
		if (tap.weight == 0) {
			std::memcpy(out, a, width * sizeof(std::uint32_t));
			continue;
		}
		// Byte by byte in 16 bits, which the compiler does many at a time.
		const auto* from = reinterpret_cast<const std::uint8_t*>(a);
		const auto* to = reinterpret_cast<const std::uint8_t*>(&widened_[static_cast<std::size_t>(tap.second) * width]);
		auto* bytes = reinterpret_cast<std::uint8_t*>(out);
		const auto weight = static_cast<std::uint16_t>(tap.weight);
		const auto keep = static_cast<std::uint16_t>(WeightOne - tap.weight);
		// The same sum as in Blend. Each byte is treated alike, so their order in the word does
		// not matter.
		for (std::size_t i = 0; i < width * sizeof(std::uint32_t); ++i) {
			bytes[i] = static_cast<std::uint8_t>((from[i] * keep + to[i] * weight) >> 8);
		}
	}
	return rows;
}

} // namespace host
