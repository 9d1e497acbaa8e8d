#pragma once

#include "platform/vga/vga_ports.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace platform {

// The VGA's programmable state: everything the display path reads. The
// device writes it through the ports; the timing and the renderers derive
// the picture from it alone.
struct VgaRegisters {
	std::uint8_t misc = 0;
	std::array<std::uint8_t, vga::SequencerCount> sr{};
	std::array<std::uint8_t, vga::GraphicsCount> gc{};
	std::array<std::uint8_t, vga::AttributeCount> ac{};
	std::array<std::uint8_t, vga::CrtcCount> cr{};
	// Attribute index bit 5: the display reads the palette (picture on).
	bool palette_address_source = false;
	std::uint8_t pel_mask = 0xFF;
	std::array<std::array<std::uint8_t, 3>, 256> dac{};

	bool operator==(const VgaRegisters&) const = default;

	bool ColourIo() const { return (misc & vga::MiscColourIoBit) != 0; }
	bool CpuAccessEnabled() const { return (misc & vga::MiscRamEnableBit) != 0; }

	bool SequencerRunning() const { return (sr[vga::SequencerReset] & vga::SequencerRunBits) == vga::SequencerRunBits; }
	int DotsPerCharacter() const { return (sr[vga::SequencerClockingMode] & vga::SequencerEightDotBit) ? 8 : 9; }
	bool ScreenOff() const { return (sr[vga::SequencerClockingMode] & vga::SequencerScreenOffBit) != 0; }
	bool Chain4() const { return (sr[vga::SequencerMemoryMode] & vga::SequencerChain4Bit) != 0; }
	bool OddEvenWrites() const { return (sr[vga::SequencerMemoryMode] & vga::SequencerOddEvenOffBit) == 0; }

	bool HostOddEvenReads() const { return (gc[vga::GraphicsModeRegister] & vga::GraphicsOddEvenBit) != 0; }
	bool GraphicsMode() const { return (gc[vga::GraphicsMiscellaneous] & vga::GraphicsGraphicsBit) != 0; }
	bool EightBitColour() const { return (ac[vga::AttributeModeControl] & vga::AttributeEightBitColourBit) != 0; }

	// Vertical fields with their overflow bits in the Overflow register and
	// Maximum Scan Line.
	int VerticalTotal() const
	{
		return cr[vga::CrtcVerticalTotal] | Overflow(vga::CrtcVerticalTotal8Bit, 8) |
		       Overflow(vga::CrtcVerticalTotal9Bit, 9);
	}
	int VerticalDisplayEnd() const
	{
		return cr[vga::CrtcVerticalDisplayEnd] | Overflow(vga::CrtcVerticalDisplayEnd8Bit, 8) |
		       Overflow(vga::CrtcVerticalDisplayEnd9Bit, 9);
	}
	int VerticalRetraceStart() const
	{
		return cr[vga::CrtcVerticalRetraceStart] | Overflow(vga::CrtcVerticalRetraceStart8Bit, 8) |
		       Overflow(vga::CrtcVerticalRetraceStart9Bit, 9);
	}
	int LineCompare() const
	{
		return cr[vga::CrtcLineCompare] | Overflow(vga::CrtcLineCompare8Bit, 8) |
		       ((cr[vga::CrtcMaximumScanLine] & vga::CrtcLineCompare9Bit) ? 0x200 : 0);
	}
	// Displayed scan lines and character clocks per line: the display ends
	// plus one, at most the totals, where the counters restart.
	int DisplayLines() const { return std::min(VerticalDisplayEnd() + 1, VerticalTotal() + 2); }
	int DisplayCharacters() const
	{
		return std::min(cr[vga::CrtcHorizontalDisplayEnd] + 1, cr[vga::CrtcHorizontalTotal] + 5);
	}
	bool DoubleScan() const { return (cr[vga::CrtcMaximumScanLine] & vga::CrtcDoubleScanBit) != 0; }
	std::uint16_t StartAddress() const
	{
		return static_cast<std::uint16_t>(cr[vga::CrtcStartAddressHigh] << 8 | cr[vga::CrtcStartAddressLow]);
	}
	std::uint16_t CursorLocation() const
	{
		return static_cast<std::uint16_t>(cr[vga::CrtcCursorLocationHigh] << 8 | cr[vga::CrtcCursorLocationLow]);
	}
	// The DAC index of attribute palette entry i: bits 7-6 from Colour
	// Select bits 3-2, bits 5-4 from the entry or, with Mode Control bit 7,
	// from Colour Select bits 1-0.
	int PaletteDacIndex(int i) const
	{
		const std::uint8_t entry = ac[static_cast<std::size_t>(i)];
		const std::uint8_t select = ac[vga::AttributeColourSelect];
		return (ac[vga::AttributeModeControl] & vga::AttributePaletteBits54Bit)
		           ? ((select & 0x0F) << 4 | (entry & 0x0F))
		           : ((select & 0x0C) << 4 | (entry & 0x3F));
	}
	// Row-to-row step of the CRTC address counter.
	int RowStep() const { return 2 * cr[vga::CrtcOffset]; }

	// CRTC address counter value to plane offset: doubleword (Underline
	// Location bit 6), else byte (Mode Control bit 6), else word with MA13
	// or MA15 (Mode Control bit 5) rotated into bit 0.
	static std::uint16_t DoublewordOffset(std::uint32_t n)
	{
		return static_cast<std::uint16_t>(n << 2 | ((n >> 14) & 3));
	}
	static std::uint16_t ByteOffset(std::uint32_t n) { return static_cast<std::uint16_t>(n); }
	std::uint16_t CounterToOffset(std::uint32_t n) const
	{
		if (cr[vga::CrtcUnderlineLocation] & vga::CrtcDoublewordBit) {
			return DoublewordOffset(n);
		}
		if (cr[vga::CrtcModeControl] & vga::CrtcByteModeBit) {
			return ByteOffset(n);
		}
		const std::uint32_t wrap_bit =
		    (cr[vga::CrtcModeControl] & vga::CrtcAddressWrapBit) ? (n >> 15) & 1 : (n >> 13) & 1;
		return static_cast<std::uint16_t>(n << 1 | wrap_bit);
	}

private:
	// Bit `bit` of a vertical field, from its place in the Overflow register.
	int Overflow(std::uint8_t mask, int bit) const { return (cr[vga::CrtcOverflow] & mask) ? 1 << bit : 0; }
};

} // namespace platform
