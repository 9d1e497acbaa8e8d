#pragma once

#include <algorithm>

namespace host {

// Where a picture goes in an output of any size: the largest 4:3 rectangle
// that fits, centred, the rest left black.
struct PictureRect {
	int x = 0;
	int y = 0;
	int width = 0;
	int height = 0;
};

// `align` rounds the rectangle's size and place down to its multiples, for
// outputs whose colour planes are subsampled.
constexpr PictureRect FourByThreeRect(int output_width, int output_height, int align = 1)
{
	PictureRect rect;
	rect.width = output_width;
	rect.height = output_width * 3 / 4;
	if (rect.height > output_height) {
		rect.height = output_height;
		rect.width = output_height * 4 / 3;
	}
	rect.width -= rect.width % align;
	rect.height -= rect.height % align;
	rect.x = (output_width - rect.width) / 2;
	rect.y = (output_height - rect.height) / 2;
	rect.x -= rect.x % align;
	rect.y -= rect.y % align;
	return rect;
}

// Sharp scaling first enlarges by whole pixels: the smallest factor that
// makes `source` pixels cover `target`, at least 1. What remains is a small
// smoothed scaling down.
constexpr int WholeFactor(int target, int source)
{
	return std::max(1, (target + source - 1) / source);
}

} // namespace host
