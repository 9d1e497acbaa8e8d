#pragma once

#include <cstdint>
#include <vector>

namespace host {

// Scales RGB24 pictures to one target size with sharp pixels, as the video
// does: each pixel is enlarged by whole numbers (WholeFactor), then that image
// is scaled the small remaining way with linear filtering, both in one pass
// per axis. The target is 32-bit 0x00RRGGBB.
//
// A picture that differs from the one before only in some rows is scaled
// again only there: the rows are kept enlarged across, and a target row is
// formed from the two enlarged rows it lies between.
class SharpScaler {
public:
	// Target rows [first, last) that picture rows [first, last) reach.
	struct Rows {
		int first = 0;
		int last = 0;
	};

	void SetSizes(int width, int height, int target_width, int target_height);

	// Takes picture rows [first, last) of `rgb` (the whole picture, `width`
	// pixels a row) and forms the target rows they reach, which it returns.
	Rows Scale(const std::uint8_t* rgb, int first, int last);

	// The target, `target_width` pixels a row.
	const std::uint32_t* pixels() const { return target_.data(); }

private:
	// One target position along an axis: the two picture pixels it lies
	// between and the weight of the second, 0 to 256.
	struct Tap {
		int first = 0;
		int second = 0;
		std::uint32_t weight = 0;
	};

	static std::vector<Tap> Taps(int source, int target);
	void EnlargeAcross(const std::uint8_t* rgb, int row);

	int width_ = 0;
	int height_ = 0;
	int target_width_ = 0;
	std::vector<Tap> across_;
	std::vector<Tap> down_;
	std::vector<std::uint32_t> pixels_;  // one picture row as 0x00RRGGBB
	std::vector<std::uint32_t> widened_; // every picture row at the target width
	std::vector<std::uint32_t> target_;
};

} // namespace host
