#include "leaflet/leaflet_writer.h"

#include "leaflet/text_format.h"

namespace leaflet {
namespace {

constexpr unsigned FontWidth = 640;
constexpr unsigned GlyphRows = 11;
constexpr unsigned CellWidth = 8;
constexpr std::uint16_t RowPitch = 80;
// A call reads bytes until the colour counter, set to 1 before it, reaches 31.
constexpr std::uint16_t WindowEndColour = 31;
// After a line's 40 cells the position stands 80 bytes on, at the line's
// second pixel row; 12 more rows give the next line's first cell.
constexpr std::uint16_t LineEndStep = 960;
constexpr std::uint16_t CellStep = 2;

} // namespace

WriterReport LeafletWriter::PageWriter()
{
	state_.WriterIndex = state_.TextIndex;
	std::uint16_t position = state_.CellOffset;
	for (;;) {
		const std::uint8_t code = TextByte(text_, state_.WriterIndex);
		++state_.WriterIndex;
		++state_.GlyphColour;
		const bool window_full = state_.GlyphColour >= WindowEndColour;
		if (code == TextEnd) {
			return WriterReport::WriterTextEnd;
		}
		if (code == LineEnd) {
			position = static_cast<std::uint16_t>(position + LineEndStep);
			if (window_full) {
				--state_.ColumnCount;
				return WriterReport::WriterReturned;
			}
			continue;
		}
		if (code == Space) {
			position = static_cast<std::uint16_t>(position + CellStep);
			if (window_full) {
				return WriterReport::WriterReturned;
			}
			continue;
		}
		if (code == PageMark) {
			return WriterReport::WriterReturned;
		}
		DrawGlyph(code, position);
		position = static_cast<std::uint16_t>(position + CellStep);
		if (window_full) {
			display_.WaitRetraceEnd();
			return WriterReport::WriterReturned;
		}
	}
}

bool LeafletWriter::Lit(unsigned row, unsigned column) const
{
	const std::size_t index = std::size_t{row} * FontWidth + column;
	return column < FontWidth && index < font_.size() && font_[index] != 0;
}

// Cell pixel k takes the colour where image pixels k and k + 1 of its row
// are both lit, which turns 3-pixel strokes into 2-pixel ones. Each plane
// holds pixels q and q + 4 of the cell, in its two bytes.
void LeafletWriter::DrawGlyph(std::uint8_t code, std::uint16_t position)
{
	// Codes without a cell in the image draw nothing: their cells would
	// lie in the image's lower rows or past its end.
	if (code < FirstFontCode || code > LastFontCode) {
		return;
	}
	const unsigned x0 = (code - FirstFontCode) * CellWidth;
	const auto colour = static_cast<std::uint8_t>(state_.GlyphColour);
	for (unsigned row = 0; row < GlyphRows; ++row) {
		const auto offset = static_cast<std::uint16_t>(position + RowPitch * row);
		for (unsigned plane = 0; plane < 4; ++plane) {
			display_.SetMapMask(static_cast<std::uint8_t>(1u << plane));
			if (Lit(row, x0 + plane) && Lit(row, x0 + plane + 1)) {
				pc_.VideoStore8(offset, colour);
			}
			if (Lit(row, x0 + plane + 4) && Lit(row, x0 + plane + 5)) {
				pc_.VideoStore8(static_cast<std::uint16_t>(offset + 1), colour);
			}
		}
	}
}

} // namespace leaflet
