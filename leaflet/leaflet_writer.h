#pragma once

#include "display/display.h"
#include "leaflet/reader_state.h"
#include "platform/machine.h"

#include <cstdint>
#include <span>

namespace leaflet {

// What a writer call tells the reader.
enum class WriterReport {
	WriterReturned,
	WriterTextEnd, // it read TextEnd: the reader ends at once
};

// The leaflet's page writer. Each call draws a window of up to 30 text
// bytes from TextIndex on, each one colour index above the one before, and
// waits a frame when the window's 30th byte is a glyph.
class LeafletWriter {
public:
	// `font` is the two-valued glyph image, 640 x 11 bytes.
	LeafletWriter(platform::Machine& pc, display::Display& display, ReaderState& state,
	              std::span<const std::uint8_t> text, std::span<const std::uint8_t> font)
	    : pc_(pc), display_(display), state_(state), text_(text), font_(font)
	{
	}

	WriterReport PageWriter();

private:
	void DrawGlyph(std::uint8_t code, std::uint16_t position);
	// Whether the image holds 1 at `column` of `row`; a column past the
	// image's right edge holds 0.
	bool Lit(unsigned row, unsigned column) const;

	platform::Machine& pc_;
	display::Display& display_;
	ReaderState& state_;
	std::span<const std::uint8_t> text_;
	std::span<const std::uint8_t> font_;
};

} // namespace leaflet
