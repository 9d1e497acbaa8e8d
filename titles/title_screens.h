#pragma once

#include "display/display.h"
#include "driver/shared_data.h"
#include "platform/pc.h"

#include <cstdint>

namespace titles {

// The opening and closing title screens. Their operations are still empty.
class TitleScreens {
public:
	TitleScreens(platform::Pc& pc, display::Display& display, driver::SharedData& shared)
	    : pc_(pc), display_(display), shared_(shared)
	{
	}

	void MapTitleText(std::uint8_t* /*block*/) {}
	void LoadTitleFont() {}
	void BuildGreyTable() {}
	void RunTitleScreens(const std::uint8_t* /*block*/) {}
	void FadeOut() {}

private:
	[[maybe_unused]] platform::Pc& pc_;
	[[maybe_unused]] display::Display& display_;
	[[maybe_unused]] driver::SharedData& shared_;
};

} // namespace titles
