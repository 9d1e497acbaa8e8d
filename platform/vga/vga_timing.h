#pragma once

#include "platform/vga/vga_registers.h"

#include <cstdint>

namespace platform {

// The raster as the CRTC counts it, derived from the current registers:
// the dot clock, the character clock, the horizontal and vertical totals,
// the display ends and the vertical retrace.
struct DisplayTiming {
	// Dots per second as a fraction, so that instants stay exact integers.
	std::int64_t dot_rate_num = 0;
	std::int64_t dot_rate_den = 1;
	int dots_per_character = 8;
	int characters_per_line = 0; // CR00 + 5
	int display_characters = 0;  // CR01 + 1
	int lines = 0;               // vertical total + 2
	int display_lines = 0;       // vertical display end + 1
	int retrace_start = 0;       // first line of the vertical retrace
	int retrace_lines = 0;       // its length, 1 to 16
	// CR17 bit 7 clear holds the CRTC in reset: no syncs, no frames.
	bool running = false;

	std::int64_t DotsPerLine() const { return std::int64_t{characters_per_line} * dots_per_character; }
	std::int64_t DotsPerFrame() const { return DotsPerLine() * lines; }
	// A retrace start line beyond the total is never reached.
	bool HasRetrace() const { return running && retrace_start < lines; }
	bool InRetrace(int line) const { return HasRetrace() && (line - retrace_start + lines) % lines < retrace_lines; }

	bool operator==(const DisplayTiming&) const = default;
};

DisplayTiming TimingFromRegisters(const VgaRegisters& regs);

} // namespace platform
