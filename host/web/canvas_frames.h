#pragma once

#include "platform/core/io_device.h"
#include "platform/core/sinks.h"
#include "platform/core/time.h"

#include <cstdint>
#include <vector>

namespace web {

// Hands each formed frame to the page as RGBA, naming the rows that differ
// from the picture shown before; a picture equal to it is not handed over,
// and one the VGA numbers as the last is not even compared.
class CanvasFrames : public platform::FrameSink {
public:
	void OnFrame(const platform::Frame& frame) override;

	// When the first picture handed over since the last call of Shown was
	// formed, or Never: the page has nothing new to show.
	platform::EmuTime UnshownSince() const { return unshown_since_; }
	void Shown() { unshown_since_ = platform::TimedDevice::Never; }

private:
	std::vector<std::uint8_t> shown_;
	std::vector<std::uint8_t> rgba_;
	int width_ = 0;
	int height_ = 0;
	std::uint64_t picture_ = 0;
	// The picture shown before picture_, and the rows [first, last) in
	// which the two differ.
	std::uint64_t previous_picture_ = 0;
	int changed_first_ = 0;
	int changed_last_ = 0;
	platform::EmuTime unshown_since_ = platform::TimedDevice::Never;
};

} // namespace web
