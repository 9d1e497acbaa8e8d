#include "platform/vga/vga_render.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

using Rgb = std::array<std::uint8_t, 3>;

Rgb DacColour(const VgaRegisters& regs, int index)
{
	const auto& entry = regs.dac[static_cast<std::size_t>(index & regs.pel_mask)];
	return {DacTo8Bit(entry[0]), DacTo8Bit(entry[1]), DacTo8Bit(entry[2])};
}

// 256-colour: each character clock fetches one byte from each plane at the
// mapped address, four pixels, plane 0 leftmost. Each nibble passes through
// the low four bits of its attribute palette register (identity after a BIOS
// mode set), then the PEL mask and the DAC. The colours are packed in four
// bytes (red first), and each pixel is one four-byte store of which the next
// pixel overwrites the fourth byte; a row's last pixel stores three.
using EightBitLut = std::array<std::uint32_t, 256>;

EightBitLut EightBitColours(const VgaRegisters& regs)
{
	EightBitLut lut;
	for (int i = 0; i < 256; ++i) {
		const int index = (regs.ac[static_cast<std::size_t>(i >> 4)] & 0x0F) << 4 |
		                  (regs.ac[static_cast<std::size_t>(i & 0x0F)] & 0x0F);
		const Rgb rgb = DacColour(regs, index);
		const std::uint8_t bytes[4] = {rgb[0], rgb[1], rgb[2], 0};
		std::memcpy(&lut[static_cast<std::size_t>(i)], bytes, 4);
	}
	return lut;
}

// One picture row from the character row at `row_counter`: columns * 12 bytes.
template <typename MapAddress>
void RenderEightBitRow(const EightBitLut& lut, const VgaPlanes& planes, int columns, std::uint32_t row_counter,
                       MapAddress map, std::uint8_t* out)
{
	const std::uint8_t* plane0 = planes[0].data();
	const std::uint8_t* plane1 = planes[1].data();
	const std::uint8_t* plane2 = planes[2].data();
	const std::uint8_t* plane3 = planes[3].data();
	if (columns <= 0) {
		return;
	}
	for (int c = 0; c < columns - 1; ++c) {
		const std::uint16_t offset = map(row_counter + static_cast<std::uint32_t>(c));
		std::memcpy(out, &lut[plane0[offset]], 4);
		std::memcpy(out + 3, &lut[plane1[offset]], 4);
		std::memcpy(out + 6, &lut[plane2[offset]], 4);
		std::memcpy(out + 9, &lut[plane3[offset]], 4);
		out += 12;
	}
	const std::uint16_t offset = map(row_counter + static_cast<std::uint32_t>(columns - 1));
	std::memcpy(out, &lut[plane0[offset]], 4);
	std::memcpy(out + 3, &lut[plane1[offset]], 4);
	std::memcpy(out + 6, &lut[plane2[offset]], 4);
	std::memcpy(out + 9, &lut[plane3[offset]], 3);
}

// Whether a character row's memory, from `row_counter` over `columns`
// character clocks, may include a plane offset in low..high: a row whose
// offsets do not run evenly from its first to its last (a wrap) counts as
// touched.
template <typename MapAddress>
bool RowTouches(std::uint32_t row_counter, int columns, std::uint32_t step, MapAddress map, std::uint16_t low,
                std::uint16_t high)
{
	const std::uint32_t last = row_counter + static_cast<std::uint32_t>(columns - 1);
	const std::uint16_t first_offset = map(row_counter);
	const std::uint16_t last_offset = map(last);
	if (last_offset < first_offset ||
	    static_cast<std::uint32_t>(last_offset - first_offset) != (last - row_counter) * step) {
		return true;
	}
	return first_offset <= high && last_offset >= low;
}

// The rows of a 256-colour picture, all of them or only those whose memory
// may include plane offsets low..high.
template <typename MapAddress>
void RenderEightBitRows(const EightBitLut& lut, const VgaPlanes& planes, int columns,
                        const std::vector<ScanLine>& lines, MapAddress map, std::uint32_t step, bool all,
                        std::uint16_t low, std::uint16_t high, std::uint8_t* out)
{
	const std::size_t row_bytes = static_cast<std::size_t>(columns) * 12;
	for (const ScanLine& line : lines) {
		if (!line.first_of_row) {
			continue;
		}
		if (all || RowTouches(line.row_counter, columns, step, map, low, high)) {
			RenderEightBitRow(lut, planes, columns, line.row_counter, map, out);
		}
		out += row_bytes;
	}
}

void RenderEightBit(const VgaRegisters& regs, const VgaPlanes& planes, const std::vector<ScanLine>& lines, bool all,
                    std::uint16_t low, std::uint16_t high, Frame& frame)
{
	const EightBitLut lut = EightBitColours(regs);
	const int columns = regs.DisplayCharacters();
	if (columns <= 0) {
		return;
	}
	std::uint8_t* out = frame.rgb.data();
	// The addressing size is fixed for the frame: one loop per size.
	if (regs.cr[vga::CrtcUnderlineLocation] & vga::CrtcDoublewordBit) {
		RenderEightBitRows(lut, planes, columns, lines, &VgaRegisters::DoublewordOffset, 4, all, low, high, out);
	} else if (regs.cr[vga::CrtcModeControl] & vga::CrtcByteModeBit) {
		RenderEightBitRows(lut, planes, columns, lines, &VgaRegisters::ByteOffset, 1, all, low, high, out);
	} else {
		RenderEightBitRows(
		    lut, planes, columns, lines, [&regs](std::uint32_t n) { return regs.CounterToOffset(n); }, 2, all, low,
		    high, out);
	}
}

// 16-colour planar graphics: each plane gives one bit of eight pixels per
// character clock, most significant bit leftmost; the 4-bit colour goes
// through the attribute palette to the DAC.
void RenderFourBit(const VgaRegisters& regs, const VgaPlanes& planes, const std::vector<ScanLine>& lines, Frame& frame)
{
	std::array<Rgb, 16> lut;
	for (int i = 0; i < 16; ++i) {
		lut[static_cast<std::size_t>(i)] = DacColour(regs, regs.PaletteDacIndex(i));
	}
	const int columns = regs.DisplayCharacters();
	const int dots = regs.DotsPerCharacter();
	std::uint8_t* out = frame.rgb.data();
	for (const ScanLine& line : lines) {
		if (!line.first_of_row) {
			continue;
		}
		for (int c = 0; c < columns; ++c) {
			const std::uint16_t offset = regs.CounterToOffset(line.row_counter + static_cast<std::uint32_t>(c));
			for (int x = 0; x < dots; ++x) {
				const int bit = 7 - std::min(x, 7);
				int colour = 0;
				for (int p = 0; p < 4; ++p) {
					colour |= ((planes[static_cast<std::size_t>(p)][offset] >> bit) & 1) << p;
				}
				const Rgb& rgb =
				    lut[static_cast<std::size_t>(colour & regs.ac[vga::AttributeColourPlaneEnable] & 0x0F)];
				out[0] = rgb[0];
				out[1] = rgb[1];
				out[2] = rgb[2];
				out += 3;
			}
		}
	}
}

} // namespace

void WalkScanLines(const VgaRegisters& regs, std::uint16_t start, std::vector<ScanLine>& lines)
{
	lines.clear();
	const int display_lines = regs.DisplayLines();
	const int max_scan = vga::CrtcRowScan.Get(regs.cr[vga::CrtcMaximumScanLine]);
	const int repeat = regs.DoubleScan() ? 2 : 1;
	const int line_compare = regs.LineCompare();
	const int preset = vga::CrtcRowScan.Get(regs.cr[vga::CrtcPresetRowScan]);
	// Byte panning: whole character clocks added to the start.
	std::uint32_t row_counter =
	    start + static_cast<std::uint32_t>(vga::CrtcBytePanning.Get(regs.cr[vga::CrtcPresetRowScan]));
	int row_scan = preset <= max_scan ? preset : 0;
	int repeat_count = 0;
	bool first = true;
	for (int s = 0; s < display_lines; ++s) {
		lines.push_back(ScanLine{row_counter & 0xFFFF, row_scan, first});
		first = false;
		if (++repeat_count == repeat) {
			repeat_count = 0;
			if (++row_scan > max_scan) {
				row_scan = 0;
				row_counter += static_cast<std::uint32_t>(regs.RowStep());
				first = true;
			}
		}
		// Below the line-compare line the screen shows memory from address 0.
		if (s == line_compare) {
			row_counter = 0;
			row_scan = 0;
			repeat_count = 0;
			first = true;
		}
	}
}

std::uint64_t RenderFrame(const VgaRegisters& regs, const VgaPlanes& planes, std::uint16_t start,
                          std::uint64_t frame_number, std::vector<ScanLine>& lines, Frame& frame)
{
	WalkScanLines(regs, start, lines);
	const bool graphics = regs.GraphicsMode();
	const bool eight_bit = graphics && regs.EightBitColour();
	const int columns = regs.DisplayCharacters();
	if (graphics) {
		frame.width = columns * (eight_bit ? 4 : regs.DotsPerCharacter());
		frame.height = static_cast<int>(
		    std::count_if(lines.begin(), lines.end(), [](const ScanLine& l) { return l.first_of_row; }));
	} else {
		frame.width = columns * regs.DotsPerCharacter();
		frame.height = static_cast<int>(lines.size());
	}
	// Every path below writes every pixel.
	frame.rgb.resize(static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height) * 3);
	// A sequencer held in reset, the screen-off bit and the palette given to
	// the host all blank the picture; its geometry stays.
	if (!regs.SequencerRunning() || regs.ScreenOff() || !regs.palette_address_source) {
		std::fill(frame.rgb.begin(), frame.rgb.end(), std::uint8_t{0});
		return 0;
	}
	if (eight_bit) {
		RenderEightBit(regs, planes, lines, true, 0, 0, frame);
	} else if (graphics) {
		RenderFourBit(regs, planes, lines, frame);
	} else {
		return RenderText(regs, planes, lines, frame_number, frame);
	}
	return 0;
}

bool RenderChangedRows(const VgaRegisters& regs, const VgaPlanes& planes, const std::vector<ScanLine>& lines,
                       std::uint16_t low, std::uint16_t high, Frame& frame)
{
	if (!regs.GraphicsMode() || !regs.EightBitColour() || !regs.SequencerRunning() || regs.ScreenOff() ||
	    !regs.palette_address_source) {
		return false;
	}
	RenderEightBit(regs, planes, lines, false, low, high, frame);
	return true;
}

} // namespace platform
