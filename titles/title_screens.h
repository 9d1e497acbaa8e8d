#pragma once

#include "display/display.h"
#include "shared/shared_data.h"
#include "platform/machine.h"

#include <cstdint>

namespace titles {

// The opening and closing title screens. Their operations are still empty.
class TitleScreens {
public:
	TitleScreens(platform::Machine& pc, display::Display& display, shared::SharedData& shared)
	    : pc_(pc), display_(display), shared_(shared)
	{
	}

	void MapTitleText(std::uint8_t* /*block*/) {}
	void LoadTitleFont() {}
	void BuildGreyTable() {}
	void RunTitleScreens(const std::uint8_t* /*block*/) {}
	void FadeOut() {}

private:
	[[maybe_unused]] platform::Machine& pc_;
	[[maybe_unused]] display::Display& display_;
	[[maybe_unused]] shared::SharedData& shared_;
};

} // namespace titles
