#pragma once

#include "platform/core/sinks.h"
#include "platform/vga/vga_registers.h"

#include <array>
#include <cstdint>
#include <vector>

namespace platform {

using VgaPlanes = std::array<std::array<std::uint8_t, 0x10000>, 4>;

// A 6-bit DAC component as an 8-bit host component.
constexpr std::uint8_t DacTo8Bit(std::uint8_t c)
{
	return static_cast<std::uint8_t>((c * 255 + 31) / 63);
}

// One displayed scan line: the CRTC address counter at the start of its
// memory row and the row scan counter (the line within a character row).
struct ScanLine {
	std::uint32_t row_counter = 0;
	int row_scan = 0;
	bool first_of_row = false;
};

// The scan lines of the active display, from the start address, the offset,
// the maximum scan line with double scan, preset row scan, byte panning and
// line compare.
void WalkScanLines(const VgaRegisters& regs, std::uint16_t start, std::vector<ScanLine>& lines);

// Forms the picture of one frame from video memory, the DAC and the current
// registers, scanned from `start`. `frame_number` drives the text blink;
// `lines` is scratch space kept by the caller.
// The size follows the registers: 256-colour graphics gives one picture row
// per memory row, 4 pixels per character clock; text gives every scan line
// at 8 or 9 dots per character. Returns the bits of PictureFramePhase that
// the picture depends on: the cursor's when a cursor cell is on the screen,
// the blink's when a blinking character is; 0 for graphics.
std::uint64_t RenderFrame(const VgaRegisters& regs, const VgaPlanes& planes, std::uint16_t start,
                          std::uint64_t frame_number, std::vector<ScanLine>& lines, Frame& frame);

// Forms again, of a 256-colour picture that RenderFrame formed into `frame`
// with the same registers and start address (`lines` as it left them), the
// rows whose memory may include plane offsets low..high; the others keep
// their pixels. Returns false, doing nothing, for any other kind of picture.
bool RenderChangedRows(const VgaRegisters& regs, const VgaPlanes& planes, const std::vector<ScanLine>& lines,
                       std::uint16_t low, std::uint16_t high, Frame& frame);

// The part of the frame number that the picture depends on: the cursor and
// character blink phases in text mode, nothing in graphics modes.
constexpr std::uint64_t CursorPhaseBit = 1; // set while the cursor shows
constexpr std::uint64_t BlinkPhaseBit = 2;  // set while blinking characters show
std::uint64_t PictureFramePhase(const VgaRegisters& regs, std::uint64_t frame_number);

// Text mode's part of RenderFrame: frame.width and height are set.
std::uint64_t RenderText(const VgaRegisters& regs, const VgaPlanes& planes, const std::vector<ScanLine>& lines,
                         std::uint64_t frame_number, Frame& frame);

} // namespace platform
