#pragma once

#include "display/display.h"
#include "object/motion.h"
#include "object/rasteriser.h"
#include "platform/machine.h"

#include <array>
#include <cstdint>

namespace object {

// The turning cube: 241 frames on a double-buffered unchained 320x200
// screen in reds, then every colour faded to white.
class ObjectScene {
public:
	ObjectScene(platform::Machine& pc, display::Display& display);
	ObjectScene(const ObjectScene&) = delete;
	ObjectScene& operator=(const ObjectScene&) = delete;

	void RunObjectScene();
	// Zeroes the 16000 bytes of every plane from BackPage on.
	void ClearBackPage();
	void SwapPages();
	// Raises every component of ObjectPalette below 63 by one, sending each
	// to the DAC as it was before; returns whether anything was raised.
	bool FadeToWhiteStep();

	// Seven reds from dark to light, loaded at the start, and colour 0
	// (black since the mode set); the fade raises all eight in place.
	std::array<display::DacEntry, 8> ObjectPalette = {{
	    {32, 7, 0, 0},
	    {64, 14, 0, 0},
	    {96, 21, 0, 0},
	    {128, 28, 0, 0},
	    {160, 35, 0, 0},
	    {192, 42, 0, 0},
	    {224, 49, 0, 0},
	    {0, 0, 0, 0},
	}};
	std::uint16_t FrontPage = 0;    // the page on display
	std::uint16_t BackPage = 16000; // the page drawn into
	std::uint16_t FrameCount = 0;

	ObjectMotion motion;
	Rasteriser rasteriser;

private:
	platform::Machine& pc_;
	display::Display& display_;
};

} // namespace object
