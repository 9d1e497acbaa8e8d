#pragma once

#include "platform/core/sinks.h"

#include <cstdint>
#include <vector>

namespace web {

// Hands each formed frame to the page as RGBA, naming the rows that differ
// from the picture shown before; a picture equal to it is not handed over.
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
