#pragma once

#include "display/display.h"
#include "driver/shared_data.h"
#include "platform/pc.h"

namespace leaflet {

// The leaflet reader and its curtain close. Still empty scenes.
class Reader {
public:
	Reader(platform::Pc& pc, display::Display& display, driver::SharedData& shared)
	    : pc_(pc), display_(display), shared_(shared)
	{
	}

	void RunReader() {}
	void CurtainClose() {}

private:
	[[maybe_unused]] platform::Pc& pc_;
	[[maybe_unused]] display::Display& display_;
	[[maybe_unused]] driver::SharedData& shared_;
};

} // namespace leaflet
