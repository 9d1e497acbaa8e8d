#pragma once

#include "display/display.h"
#include "shared/shared_data.h"
#include "platform/machine.h"

namespace leaflet {

// The leaflet reader and its curtain close. Still empty scenes.
class Reader {
public:
	Reader(platform::Machine& pc, display::Display& display, shared::SharedData& shared)
	    : pc_(pc), display_(display), shared_(shared)
	{
	}

	void RunReader() {}
	void CurtainClose() {}

private:
	[[maybe_unused]] platform::Machine& pc_;
	[[maybe_unused]] display::Display& display_;
	[[maybe_unused]] shared::SharedData& shared_;
};

} // namespace leaflet
