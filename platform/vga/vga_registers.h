#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace platform {

// The VGA's programmable state: everything the display path reads. The
// device writes it through the ports; the timing and the renderers derive
// the picture from it alone.
struct VgaRegisters {
	static constexpr int kSequencerCount = 5;    // SR00-SR04
	static constexpr int kGraphicsCount = 9;     // GC00-GC08
	static constexpr int kAttributeCount = 0x15; // AC00-AC14
	static constexpr int kCrtcCount = 0x19;      // CR00-CR18

	std::uint8_t misc = 0;
	std::array<std::uint8_t, kSequencerCount> sr{};
	std::array<std::uint8_t, kGraphicsCount> gc{};
	std::array<std::uint8_t, kAttributeCount> ac{};
	std::array<std::uint8_t, kCrtcCount> cr{};
	// Attribute index bit 5: the display reads the palette (picture on).
	bool palette_address_source = false;
	std::uint8_t pel_mask = 0xFF;
	std::array<std::array<std::uint8_t, 3>, 256> dac{};

	bool operator==(const VgaRegisters&) const = default;

	// Miscellaneous Output bit 0: CRTC and status at 3Dxh rather than 3Bxh.
	bool ColourIo() const { return (misc & 0x01) != 0; }
	bool CpuAccessEnabled() const { return (misc & 0x02) != 0; }

	// SR00 bits 1-0 both set: the sequencer runs.
	bool SequencerRunning() const { return (sr[0] & 0x03) == 0x03; }
	int DotsPerCharacter() const { return (sr[1] & 0x01) ? 8 : 9; }
	bool ScreenOff() const { return (sr[1] & 0x20) != 0; }
	bool Chain4() const { return (sr[4] & 0x08) != 0; }
	bool OddEvenWrites() const { return (sr[4] & 0x04) == 0; }

	bool HostOddEvenReads() const { return (gc[5] & 0x10) != 0; }
	bool GraphicsMode() const { return (gc[6] & 0x01) != 0; }
	bool EightBitColour() const { return (ac[0x10] & 0x40) != 0; }

	// Vertical fields with their overflow bits in CR07 and CR09.
	int VerticalTotal() const { return cr[0x06] | (cr[0x07] & 0x01) << 8 | (cr[0x07] & 0x20) << 4; }
	int VerticalDisplayEnd() const { return cr[0x12] | (cr[0x07] & 0x02) << 7 | (cr[0x07] & 0x40) << 3; }
	int VerticalRetraceStart() const { return cr[0x10] | (cr[0x07] & 0x04) << 6 | (cr[0x07] & 0x80) << 2; }
	int LineCompare() const { return cr[0x18] | (cr[0x07] & 0x10) << 4 | (cr[0x09] & 0x40) << 3; }
	// Displayed scan lines and character clocks per line: the display ends
	// plus one, at most the totals, where the counters restart.
	int DisplayLines() const { return std::min(VerticalDisplayEnd() + 1, VerticalTotal() + 2); }
	int DisplayCharacters() const { return std::min(cr[0x01] + 1, cr[0x00] + 5); }
	// Scan lines shown per memory row: CR09 bits 4-0 plus one, doubled by bit 7.
	int ScanLinesPerRow() const { return ((cr[0x09] & 0x1F) + 1) * ((cr[0x09] & 0x80) ? 2 : 1); }
	bool DoubleScan() const { return (cr[0x09] & 0x80) != 0; }
	std::uint16_t StartAddress() const { return static_cast<std::uint16_t>(cr[0x0C] << 8 | cr[0x0D]); }
	std::uint16_t CursorLocation() const { return static_cast<std::uint16_t>(cr[0x0E] << 8 | cr[0x0F]); }
	// Row-to-row step of the CRTC address counter.
	int RowStep() const { return 2 * cr[0x13]; }

	// CRTC address counter value to plane offset: doubleword (CR14 bit 6),
	// else byte (CR17 bit 6), else word with MA13 or MA15 (CR17 bit 5)
	// rotated into bit 0.
	static std::uint16_t DoublewordOffset(std::uint32_t n)
	{
		return static_cast<std::uint16_t>(n << 2 | ((n >> 14) & 3));
	}
	static std::uint16_t ByteOffset(std::uint32_t n) { return static_cast<std::uint16_t>(n); }
	std::uint16_t CounterToOffset(std::uint32_t n) const
	{
		if (cr[0x14] & 0x40) {
			return DoublewordOffset(n);
		}
		if (cr[0x17] & 0x40) {
			return ByteOffset(n);
		}
		const std::uint32_t wrap_bit = (cr[0x17] & 0x20) ? (n >> 15) & 1 : (n >> 13) & 1;
		return static_cast<std::uint16_t>(n << 1 | wrap_bit);
	}
};

} // namespace platform
