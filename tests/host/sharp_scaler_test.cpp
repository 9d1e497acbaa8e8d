/*
 * Checks that scaling 8-bit RGB rows to 32-bit pixels is exact at whole factors, blends only at
 * seams and can be done in part. Each test sets the sizes, scales a range of source rows and reads
 * the target back. The target lasts from one Scale to the next, which the partial update relies
 * on.
 */
#include "host/output/sharp_scaler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace host {
namespace {

// Returns a copy, so it still holds the old picture after another Scale; the sizes must match
// those given to SetSizes.
std::vector<std::uint32_t> Target(const SharpScaler& scaler, int width, int height)
{
	const std::uint32_t* p = scaler.pixels();
	return {p, p + static_cast<std::size_t>(width) * height};
}

TEST(SharpScaler, WholeFactorsRepeatEachPixelExactly)
{
	// 2x2 pixels to 4x6: two across, three down, no blending.
	const std::vector<std::uint8_t> rgb = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
	SharpScaler scaler;
	scaler.SetSizes(2, 2, 4, 6);
	const SharpScaler::Rows rows = scaler.Scale(rgb.data(), 0, 2);
	EXPECT_EQ(rows.first, 0);
	EXPECT_EQ(rows.last, 6);
	// Red is the high byte of the three and blue the low one: 1, 2, 3 becomes 0x010203.
	const std::uint32_t a = 0x010203, b = 0x040506, c = 0x070809, d = 0x0A0B0C;
	const std::vector<std::uint32_t> expected = {a, a, b, b, a, a, b, b, a, a, b, b,
	                                             c, c, d, d, c, c, d, d, c, c, d, d};
	EXPECT_EQ(Target(scaler, 4, 6), expected);
}

TEST(SharpScaler, OnlyTheSeamBetweenEnlargedPixelsIsBlended)
{
	// Black and white, enlarged to four pixels and brought down to three:
	// the outer pixels stay pure, the middle one is half of each.
	const std::vector<std::uint8_t> rgb = {0, 0, 0, 255, 255, 255};
	SharpScaler scaler;
	scaler.SetSizes(2, 1, 3, 1);
	scaler.Scale(rgb.data(), 0, 1);
	// Half of 255 is 127.5, which comes out rounded down as 7F.
	EXPECT_EQ(Target(scaler, 3, 1), (std::vector<std::uint32_t>{0x000000, 0x7F7F7F, 0xFFFFFF}));
}

TEST(SharpScaler, ScalingChangedRowsAloneGivesTheWholePictureScaledAgain)
{
	// Neither 96/36 nor 72/48 is whole, so a target row can mix two source rows.
	constexpr int Width = 36, Height = 48, TargetWidth = 96, TargetHeight = 72;
	std::mt19937 random(7);
	std::vector<std::uint8_t> before(Width * Height * 3);
	for (std::uint8_t& byte : before) {
		byte = static_cast<std::uint8_t>(random());
	}
	// The ranges, with `last` excluded, take in the first row, the middle and the last row.
	for (const auto& [first, last] : {std::pair{0, 1}, std::pair{10, 17}, std::pair{47, 48}}) {
		std::vector<std::uint8_t> after = before;
		for (int i = first * Width * 3; i < last * Width * 3; ++i) {
			after[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(random());
		}
		SharpScaler fresh;
		fresh.SetSizes(Width, Height, TargetWidth, TargetHeight);
		fresh.Scale(after.data(), 0, Height);

		SharpScaler kept;
		kept.SetSizes(Width, Height, TargetWidth, TargetHeight);
		kept.Scale(before.data(), 0, Height);
		const std::vector<std::uint32_t> old = Target(kept, TargetWidth, TargetHeight);
		// The pointer is to the whole picture, not to row `first`.
		const SharpScaler::Rows rows = kept.Scale(after.data(), first, last);
		EXPECT_EQ(Target(kept, TargetWidth, TargetHeight), Target(fresh, TargetWidth, TargetHeight))
		    << "rows " << first << " to " << last;
		// The rows it reports are all the rows that changed.
		for (int y = 0; y < TargetHeight; ++y) {
			// A report wider than the change would pass; one too narrow fails here.
			if (y < rows.first || y >= rows.last) {
				for (int x = 0; x < TargetWidth; ++x) {
					const std::size_t at = static_cast<std::size_t>(y) * TargetWidth + x;
					ASSERT_EQ(kept.pixels()[at], old[at])
					    << "row " << y << " changed outside " << rows.first << " to " << rows.last;
				}
			}
		}
	}
}

} // namespace
} // namespace host
