#pragma once

#include "display/display.h"
#include "shared/shared_data.h"

namespace reveal {

// The two-picture reveal. Still an empty scene.
class PictureReveal {
public:
	PictureReveal(display::Display& display, shared::SharedData& shared) : display_(display), shared_(shared) {}

	void RunPictureReveal() {}

private:
	[[maybe_unused]] display::Display& display_;
	[[maybe_unused]] shared::SharedData& shared_;
};

} // namespace reveal
