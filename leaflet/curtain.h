#pragma once

#include "display/display.h"
#include "platform/machine.h"
#include "shared/shared_data.h"

namespace leaflet {

// The curtain close: a black gap opens at the page's middle row and widens
// by two rows up and two rows down a frame, each edge a row of colour 255,
// until the whole page is black.
class Curtain {
public:
	Curtain(platform::Machine& pc, display::Display& display, const shared::SharedData& shared)
	    : pc_(pc), display_(display), shared_(shared)
	{
	}

	void CurtainClose();

private:
	void FillBytes(std::uint16_t offset, std::uint16_t count, std::uint8_t value);

	platform::Machine& pc_;
	display::Display& display_;
	const shared::SharedData& shared_;
};

} // namespace leaflet
