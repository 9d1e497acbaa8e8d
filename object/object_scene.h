#pragma once

#include "display/display.h"

namespace object {

// The turning cube. Still an empty scene.
class ObjectScene {
public:
	explicit ObjectScene(display::Display& display) : display_(display) {}

	void RunObjectScene() {}

private:
	[[maybe_unused]] display::Display& display_;
};

} // namespace object
