#pragma once

#include "display/display.h"
#include "platform/machine.h"

#include <cstdint>
#include <span>

namespace leaflet {

// The line-doubled copy of the 320 x 200 leaflet background into a
// 320 x 400 unchained page: picture pixel (x, y) lands on screen rows 2y
// and 2y + 1.
class BackgroundCopy {
public:
	BackgroundCopy(platform::Machine& pc, display::Display& display, std::span<const std::uint8_t> picture)
	    : pc_(pc), display_(display), picture_(picture)
	{
	}

	// Unpaced, for the reader's set-up.
	void CopyBackground(std::uint16_t page);
	// One picture row a frame and one frame after the last: the wipe
	// between pages takes 201 frames.
	void RestoreBackground(std::uint16_t page);

private:
	void CopyLineDoubled(std::uint16_t page, bool paced);

	platform::Machine& pc_;
	display::Display& display_;
	std::span<const std::uint8_t> picture_;
};

} // namespace leaflet
