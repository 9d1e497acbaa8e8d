#include "host/web/canvas_frames.h"

#include "host/web/page_bridge.h"

#include <algorithm>
#include <cstring>

namespace web {

void CanvasFrames::OnFrame(const platform::Frame& frame)
{
	if (frame.width <= 0 || frame.height <= 0) {
		return;
	}
	const bool same_size = frame.width == width_ && frame.height == height_;
	if (same_size && frame.picture != 0 && frame.picture == picture_) {
		return;
	}
	// A picture that alternates with the one kept (a blinking cursor)
	// differs from it in the rows found when it was last replaced.
	const bool back = same_size && frame.picture != 0 && frame.picture == previous_picture_;
	const auto row_bytes = static_cast<std::size_t>(frame.width) * 3;
	// Eight bytes at a time: most frames equal the one kept.
	const auto differs = [&](int row) {
		const std::uint8_t* a = &frame.rgb[static_cast<std::size_t>(row) * row_bytes];
		const std::uint8_t* b = &kept_[static_cast<std::size_t>(row) * row_bytes];
		std::size_t i = 0;
		for (; i + 8 <= row_bytes; i += 8) {
			std::uint64_t x = 0;
			std::uint64_t y = 0;
			std::memcpy(&x, a + i, 8);
			std::memcpy(&y, b + i, 8);
			if (x != y) {
				return true;
			}
		}
		return std::memcmp(a + i, b + i, row_bytes - i) != 0;
	};
	int first = 0;
	int last = frame.height;
	if (back) {
		first = changed_first_;
		last = changed_last_;
	} else if (same_size) {
		while (first < last && !differs(first)) {
			++first;
		}
		if (first == last) {
			// The same pixels under a new number: the rows found before
			// still tell the kept picture from the previous one.
			picture_ = frame.picture;
			return;
		}
		while (!differs(last - 1)) {
			--last;
		}
	} else {
		width_ = frame.width;
		height_ = frame.height;
		kept_.resize(row_bytes * static_cast<std::size_t>(height_));
		rgba_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4);
		latest_unshown_ = platform::TimedDevice::Never;
	}
	previous_picture_ = same_size ? picture_ : 0;
	picture_ = frame.picture;
	changed_first_ = first;
	changed_last_ = last;
	const std::size_t begin = static_cast<std::size_t>(first) * row_bytes;
	const std::size_t end = static_cast<std::size_t>(last) * row_bytes;
	std::copy(&frame.rgb[begin], &frame.rgb[end], &kept_[begin]);
	if (latest_unshown_ == platform::TimedDevice::Never) {
		unshown_first_ = first;
		unshown_last_ = last;
	} else {
		unshown_first_ = std::min(unshown_first_, first);
		unshown_last_ = std::max(unshown_last_, last);
	}
	latest_unshown_ = frame.time;
}

void CanvasFrames::Show()
{
	if (latest_unshown_ == platform::TimedDevice::Never) {
		return;
	}
	const auto pixels = static_cast<std::size_t>(width_);
	const std::size_t end = static_cast<std::size_t>(unshown_last_) * pixels;
	for (std::size_t i = static_cast<std::size_t>(unshown_first_) * pixels; i < end; ++i) {
		rgba_[i * 4] = kept_[i * 3];
		rgba_[i * 4 + 1] = kept_[i * 3 + 1];
		rgba_[i * 4 + 2] = kept_[i * 3 + 2];
		rgba_[i * 4 + 3] = 0xFF;
	}
	qolm_draw_frame(rgba_.data(), width_, height_, unshown_first_, unshown_last_);
	latest_unshown_ = platform::TimedDevice::Never;
}

} // namespace web
