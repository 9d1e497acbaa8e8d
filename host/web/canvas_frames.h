#pragma once

#include "platform/core/sinks.h"

#include <cstdint>
#include <vector>

namespace web {

// Draws each formed frame on the page's canvas as RGBA; a picture equal to
// the one shown is not drawn again.
class CanvasFrames : public platform::FrameSink {
public:
	void OnFrame(const platform::Frame& frame) override;

private:
	std::vector<std::uint8_t> shown_;
	std::vector<std::uint8_t> rgba_;
	int width_ = 0;
	int height_ = 0;
};

} // namespace web
