#pragma once

#include "display/display.h"
#include "platform/machine.h"
#include "shared/shared_data.h"

#include <array>
#include <cstdint>

namespace reveal {

// The two-picture reveal: the top and bottom images stacked into one 320x400
// picture on the hidden page, faded in from black, held, lifted by 16 rows and
// dropped off the bottom until the cleared page below is all that shows.
class PictureReveal {
public:
	PictureReveal(platform::Machine& pc, display::Display& display, shared::SharedData& shared)
	    : pc_(pc), display_(display), shared_(shared)
	{
	}

	void RunPictureReveal();
	// Raises every component of WorkingPalette by one toward RevealPalette and
	// loads all 256 entries through the BIOS, RampCounter times.
	void RampPalette();
	// Writes RevealTop and then RevealBottom into the planes from HiddenPage on.
	void CopyRevealImages();

	// What the DAC shows during the reveal: red, green, blue per entry, from
	// all black up to RevealPalette.
	std::array<std::uint8_t, 768> WorkingPalette{};
	// Ramp steps still to go; never reset, as the reveal runs once per show.
	std::uint8_t RampCounter = 64;

private:
	platform::Machine& pc_;
	display::Display& display_;
	shared::SharedData& shared_;
};

} // namespace reveal
