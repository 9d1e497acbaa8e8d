#pragma once

#include "platform/core/io_device.h"
#include "platform/core/sinks.h"
#include "platform/core/time.h"

#include <cstdint>
#include <vector>

namespace web {

// Keeps the latest formed frame and hands it to the page as RGBA when asked,
// naming the rows that differ from the picture handed over before; a frame
// equal to the one kept is not counted as new, and one the VGA numbers as
// the kept one is not even compared.
class CanvasFrames : public platform::FrameSink {
public:
	void OnFrame(const platform::Frame& frame) override;

	// When the latest new picture since the last Show was formed, or Never:
	// the page has nothing new to show.
	platform::EmuTime LatestUnshown() const { return latest_unshown_; }
	// Hands the latest picture to the page, if it is new.
	void Show();

private:
	std::vector<std::uint8_t> kept_;
	std::vector<std::uint8_t> rgba_;
	int width_ = 0;
	int height_ = 0;
	std::uint64_t picture_ = 0;
	// The picture kept before picture_, and the rows [first, last) in which
	// the two differ.
	std::uint64_t previous_picture_ = 0;
	int changed_first_ = 0;
	int changed_last_ = 0;
	// The rows [first, last) changed since the last Show.
	int unshown_first_ = 0;
	int unshown_last_ = 0;
	platform::EmuTime latest_unshown_ = platform::TimedDevice::Never;
};

} // namespace web
