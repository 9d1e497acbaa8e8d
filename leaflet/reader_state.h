#pragma once

#include <cstdint>

namespace leaflet {

// The words the reader loop and the page writer share.
struct ReaderState {
	// Index in the text of the first byte of the next writer call.
	std::uint16_t TextIndex = 0;
	// Index of the next byte the writer reads.
	std::uint16_t WriterIndex = 0;
	// Video offset of the cell where the next writer call starts.
	std::uint16_t CellOffset = 0;
	// Writer calls made on the current line.
	std::uint16_t ColumnCount = 0;
	// Colour counter: its low byte is the DAC index a glyph is drawn in.
	std::uint16_t GlyphColour = 0;
};

} // namespace leaflet
