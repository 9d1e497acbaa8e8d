#include "host/web/canvas_frames.h"

#include "host/web/page_bridge.h"

namespace web {

void CanvasFrames::OnFrame(const platform::Frame& frame)
{
	if (frame.width <= 0 || frame.height <= 0) {
		return;
	}
	if (frame.width == width_ && frame.height == height_ && frame.rgb == shown_) {
		return;
	}
	shown_ = frame.rgb;
	width_ = frame.width;
	height_ = frame.height;
	const std::size_t pixels = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
	rgba_.resize(pixels * 4);
	for (std::size_t i = 0; i < pixels; ++i) {
		rgba_[i * 4] = frame.rgb[i * 3];
		rgba_[i * 4 + 1] = frame.rgb[i * 3 + 1];
		rgba_[i * 4 + 2] = frame.rgb[i * 3 + 2];
		rgba_[i * 4 + 3] = 0xFF;
	}
	qolm_draw_frame(rgba_.data(), width_, height_);
}

} // namespace web
