#include "leaflet/reader.h"

#include "leaflet/text_format.h"
#include "platform/core/keyboard_ports.h"

#include <array>

namespace leaflet {
namespace {

// About 14.6 seconds at 70 frames a second.
constexpr int PageWaitFrames = 1024;
constexpr std::uint16_t LineCells = 40;
// At a line's end the cell offset stands at the line's first cell + 82;
// this makes it the next line's first cell, 13 rows (1040 bytes) below.
constexpr std::uint16_t NextLineStep = 958;

// Dark red for the background: 32 and 64, 96, ..., 224 in six steps;
// 33 to 63 and 0 black.
consteval std::array<display::DacEntry, 39> MakeLeafletPalette()
{
	std::array<display::DacEntry, 39> palette{};
	std::size_t record = 0;
	palette[record++] = {32, 14, 0, 0};
	for (int index = 33; index <= 63; ++index) {
		palette[record++] = {static_cast<std::uint8_t>(index), 0, 0, 0};
	}
	for (int step = 0; step < 6; ++step) {
		palette[record++] = {static_cast<std::uint8_t>(64 + 32 * step), static_cast<std::uint8_t>(21 + 7 * step), 0, 0};
	}
	palette[record++] = {0, 0, 0, 0};
	return palette;
}

constexpr std::array<display::DacEntry, 39> LeafletPalette = MakeLeafletPalette();

} // namespace

void Reader::RunReader()
{
	// The object scene's mode stays set: only the 400-line registers.
	display_.SetUnchained400();
	background_.CopyBackground(shared_.HiddenPage);
	display_.WaitRetraceEnd();
	display_.LoadDacEntries(LeafletPalette);
	display_.SetDisplayStart(0);
	LoadGreyRamp();
	state_.GlyphColour = 1;
	state_.TextIndex = 0;
	state_.CellOffset = 0;
	state_.ColumnCount = 0;

	for (;;) {
		if (writer_.PageWriter() == WriterReport::WriterTextEnd) {
			return;
		}
		display_.SetDisplayStart(shared_.LeafletPage);
		// The call started on the page mark: the page is complete.
		if (TextByte(text_, state_.TextIndex) == PageMark) {
			WaitForKey();
			background_.RestoreBackground(shared_.HiddenPage);
			DiscardKeys();
			// The step below brings both to 0 for the new page.
			state_.GlyphColour = 1;
			state_.CellOffset = 0xFFFE;
			state_.ColumnCount = 0xFFFF;
		}
		state_.GlyphColour = 1;
		++state_.TextIndex;
		state_.CellOffset = static_cast<std::uint16_t>(state_.CellOffset + 2);
		++state_.ColumnCount;
		if (state_.ColumnCount == LineCells) {
			state_.ColumnCount = 0;
			state_.CellOffset = static_cast<std::uint16_t>(state_.CellOffset + NextLineStep);
			continue; // no ESC test on a new line
		}
		if (pc_.In8(platform::keyboard::DataPort) == platform::scan::Escape) {
			return;
		}
	}
}

// Entry n shows grey 33 + n. Entry 31 gets 64, which the DAC keeps as 0:
// a character entering at the window's front is drawn in black first.
void Reader::LoadGreyRamp()
{
	for (int n = 31; n >= 1; --n) {
		const auto v = static_cast<std::uint8_t>(33 + n);
		display_.SetDacWriteIndex(static_cast<std::uint8_t>(n));
		display_.WriteDacData(v);
		display_.WriteDacData(v);
		display_.WriteDacData(v);
	}
}

// At most 1,024 frames; any key ends the wait after the frame it is seen in.
void Reader::WaitForKey()
{
	for (int frame = 0; frame < PageWaitFrames; ++frame) {
		display_.WaitRetraceEnd();
		if (pc_.BiosKeyWaiting()) {
			do {
				pc_.BiosReadKey();
			} while (pc_.BiosKeyWaiting());
			return;
		}
	}
}

void Reader::DiscardKeys()
{
	while (pc_.BiosKeyWaiting()) {
		pc_.BiosReadKey();
	}
}

} // namespace leaflet
