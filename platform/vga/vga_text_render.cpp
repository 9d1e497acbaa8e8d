#include "platform/vga/vga_render.h"

namespace platform {
namespace {

// Plane 2 offsets of the eight character maps SR03 can select.
constexpr std::array<std::uint16_t, 8> MapOffset = {0x0000, 0x4000, 0x8000, 0xC000, 0x2000, 0x6000, 0xA000, 0xE000};

// Blink rates: the cursor at 1/16 of the frame rate, blinking characters
// at 1/32, each half of the period on.
bool CursorPhaseOn(std::uint64_t frame)
{
	return (frame & 0x08) == 0;
}
bool BlinkPhaseOn(std::uint64_t frame)
{
	return (frame & 0x10) == 0;
}

} // namespace

std::uint64_t PictureFramePhase(const VgaRegisters& regs, std::uint64_t frame_number)
{
	if (regs.GraphicsMode()) {
		return 0;
	}
	return (CursorPhaseOn(frame_number) ? CursorPhaseBit : 0) | (BlinkPhaseOn(frame_number) ? BlinkPhaseBit : 0);
}

// Each character clock reads the character from plane 0 and its attribute
// from plane 1 at the mapped address, and the glyph line from plane 2.
std::uint64_t RenderText(const VgaRegisters& regs, const VgaPlanes& planes, const std::vector<ScanLine>& lines,
                         std::uint64_t frame_number, Frame& frame)
{
	using Rgb = std::array<std::uint8_t, 3>;
	const std::uint8_t mode_control = regs.ac[vga::AttributeModeControl];
	// Attribute palette, colour select and PEL mask to DAC, per 4-bit colour.
	std::array<Rgb, 16> colours;
	for (int i = 0; i < 16; ++i) {
		const auto& entry = regs.dac[static_cast<std::size_t>(regs.PaletteDacIndex(i) & regs.pel_mask)];
		colours[static_cast<std::size_t>(i)] = {DacTo8Bit(entry[0]), DacTo8Bit(entry[1]), DacTo8Bit(entry[2])};
	}
	const std::uint8_t sr03 = regs.sr[vga::SequencerCharacterMapSelect];
	const std::uint16_t map_a = MapOffset[static_cast<std::size_t>((sr03 >> 3 & 0x04) | (sr03 >> 2 & 0x03))];
	const std::uint16_t map_b = MapOffset[static_cast<std::size_t>((sr03 >> 2 & 0x04) | (sr03 & 0x03))];
	const bool blink_enabled = (mode_control & 0x08) != 0;
	const bool line_graphics = (mode_control & 0x04) != 0;
	const int dots = regs.DotsPerCharacter();
	const int columns = regs.DisplayCharacters();
	const int underline_scan = vga::CrtcRowScan.Get(regs.cr[vga::CrtcUnderlineLocation]);
	const bool cursor_enabled = (regs.cr[vga::CrtcCursorStart] & vga::CrtcCursorOffBit) == 0;
	const bool cursor_on = CursorPhaseOn(frame_number);
	const int cursor_first = vga::CrtcRowScan.Get(regs.cr[vga::CrtcCursorStart]);
	const int cursor_last = vga::CrtcRowScan.Get(regs.cr[vga::CrtcCursorEnd]);
	const std::uint16_t cursor = regs.CursorLocation();
	const bool blink_on = BlinkPhaseOn(frame_number);
	// Whether a cursor cell or a blinking character was on the screen: only
	// then does the picture depend on that phase.
	bool cursor_shown = false;
	bool blink_shown = false;

	std::uint8_t* out = frame.rgb.data();
	for (const ScanLine& line : lines) {
		const int scan = line.row_scan;
		const bool cursor_line = cursor_enabled && scan >= cursor_first && scan <= cursor_last;
		for (int c = 0; c < columns; ++c) {
			const std::uint32_t counter = line.row_counter + static_cast<std::uint32_t>(c);
			const std::uint16_t offset = regs.CounterToOffset(counter);
			const std::uint8_t character = planes[0][offset];
			const std::uint8_t attribute = planes[1][offset];
			// Attribute bit 3 selects map A when the two maps differ.
			const std::uint16_t map = (attribute & 0x08) ? map_a : map_b;
			std::uint8_t glyph = planes[2][static_cast<std::uint16_t>(map + character * 32 + scan)];
			const int foreground = attribute & 0x0F;
			int background = attribute >> 4;
			if (blink_enabled) {
				background &= 0x07;
				if (attribute & 0x80) {
					blink_shown = true;
					if (!blink_on) {
						glyph = 0;
					}
				}
			}
			// Underline and cursor cover the whole cell width.
			const bool cursor_cell = cursor_line && static_cast<std::uint16_t>(counter) == cursor;
			cursor_shown = cursor_shown || cursor_cell;
			const bool solid = ((attribute & 0x77) == 0x01 && scan == underline_scan) || (cursor_cell && cursor_on);
			if (solid) {
				glyph = 0xFF;
			}
			// The ninth dot repeats the eighth for the line-drawing codes.
			const bool ninth_on = solid || (line_graphics && character >= 0xC0 && character <= 0xDF && (glyph & 1));
			const Rgb& fg = colours[static_cast<std::size_t>(foreground)];
			const Rgb& bg = colours[static_cast<std::size_t>(background)];
			for (int x = 0; x < dots; ++x) {
				const bool on = x < 8 ? ((glyph >> (7 - x)) & 1) != 0 : ninth_on;
				const Rgb& rgb = on ? fg : bg;
				out[0] = rgb[0];
				out[1] = rgb[1];
				out[2] = rgb[2];
				out += 3;
			}
		}
	}
	return (cursor_shown ? CursorPhaseBit : 0) | (blink_shown ? BlinkPhaseBit : 0);
}

} // namespace platform
