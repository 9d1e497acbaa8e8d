#include "tests/support/test_pc.h"
#include "tests/vga/vga_test_support.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace platform {
namespace {

using namespace vga_test;

class VgaDeviceTest : public ::testing::Test {
protected:
	VgaDeviceTest() { pc.BiosSetMode(0x13); }
	Vga& vga() { return pc.vga(); }
	Pc pc{test_support::TestPcConfig()};
};

// Unchained: a store reaches every plane enabled in the Map Mask at the same
// offset; a load reads the plane Read Map Select names.
TEST_F(VgaDeviceTest, MapMaskChoosesThePlanesAStoreReaches)
{
	SetUnchained(pc, true);
	const std::uint16_t offset = 0x1234;
	for (const int mask : {0x01, 0x02, 0x04, 0x08, 0x05, 0x0F, 0x00}) {
		Sequencer(pc, 0x02, 0x0F);
		pc.VideoStore8(offset, 0x00);
		Sequencer(pc, 0x02, static_cast<std::uint8_t>(mask));
		pc.VideoStore8(offset, 0x5A);
		for (int p = 0; p < 4; ++p) {
			const std::uint8_t expected = (mask >> p) & 1 ? 0x5A : 0x00;
			EXPECT_EQ(vga().Plane(p, offset), expected) << "mask " << mask << " plane " << p;
			Graphics(pc, 0x04, static_cast<std::uint8_t>(p));
			EXPECT_EQ(pc.VideoLoad8(offset), expected);
		}
	}
	// 16- and 32-bit stores are consecutive byte stores; offsets wrap.
	Sequencer(pc, 0x02, 0x0F);
	pc.VideoStore32(0xFFFE, 0x44332211);
	EXPECT_EQ(vga().Plane(0, 0xFFFE), 0x11);
	EXPECT_EQ(vga().Plane(1, 0xFFFF), 0x22);
	EXPECT_EQ(vga().Plane(2, 0x0000), 0x33);
	EXPECT_EQ(vga().Plane(3, 0x0001), 0x44);
}

// Chain-4: window offset A lands in plane A & 3 at plane offset A & FFFCh,
// and reads come back from there whatever Read Map Select says.
TEST_F(VgaDeviceTest, Chain4MapsLowAddressBitsToPlanes)
{
	struct Case {
		std::uint16_t offset;
		int plane;
		std::uint16_t plane_offset;
	};
	const Case cases[] = {
	    {0x0000, 0, 0x0000}, {0x0001, 1, 0x0000}, {0x0006, 2, 0x0004}, {0x1237, 3, 0x1234}, {0xFFFF, 3, 0xFFFC}};
	Graphics(pc, 0x04, 0x02);
	for (const Case& c : cases) {
		pc.VideoStore8(c.offset, 0xC3);
		for (int p = 0; p < 4; ++p) {
			EXPECT_EQ(vga().Plane(p, c.plane_offset), p == c.plane ? 0xC3 : 0x00) << c.offset;
		}
		EXPECT_EQ(pc.VideoLoad8(c.offset), 0xC3);
		pc.VideoStore8(c.offset, 0x00);
	}
}

// Write mode 1 stores the latches a load filled: a four-plane copy.
TEST_F(VgaDeviceTest, WriteMode1CopiesTheLatches)
{
	SetUnchained(pc, true);
	for (std::uint8_t p = 0; p < 4; ++p) {
		Sequencer(pc, 0x02, static_cast<std::uint8_t>(1 << p));
		pc.VideoStore8(100, static_cast<std::uint8_t>(0x10 + p));
	}
	Sequencer(pc, 0x02, 0x0F);
	Graphics(pc, 0x05, 0x41);
	pc.VideoLoad8(100);
	pc.VideoStore8(200, 0xEE);
	Graphics(pc, 0x05, 0x40);
	for (int p = 0; p < 4; ++p) {
		EXPECT_EQ(vga().Plane(p, 200), 0x10 + p);
	}
}

// Write modes 0, 2 and 3 combine the processor byte, set/reset, the
// rotate and logical function and the bit mask with the latches; read
// mode 1 compares colours.
TEST_F(VgaDeviceTest, WriteModesAndColourCompare)
{
	struct Case {
		std::uint8_t set_reset, enable, rotate_function, mode, bit_mask, value;
		std::array<std::uint8_t, 4> planes; // after a store over latches 0Fh in every plane
	};
	const Case cases[] = {
	    {0x00, 0x00, 0x00, 0x00, 0xFF, 0xA5, {0xA5, 0xA5, 0xA5, 0xA5}}, // plain store
	    {0x00, 0x00, 0x00, 0x00, 0xF0, 0xA5, {0xAF, 0xAF, 0xAF, 0xAF}}, // bit mask keeps latch bits
	    {0x05, 0x0F, 0x00, 0x00, 0xFF, 0xA5, {0xFF, 0x00, 0xFF, 0x00}}, // set/reset replaces data
	    {0x00, 0x00, 0x18, 0x00, 0xFF, 0xF0, {0xFF, 0xFF, 0xFF, 0xFF}}, // XOR with latches
	    {0x00, 0x00, 0x04, 0x00, 0xFF, 0x01, {0x10, 0x10, 0x10, 0x10}}, // rotate right by 4
	    {0x00, 0x00, 0x00, 0x02, 0x3C, 0x09, {0x3F, 0x03, 0x03, 0x3F}}, // mode 2: colour 9 in the mask
	    {0x06, 0x00, 0x00, 0x03, 0xFF, 0xC0, {0x0F, 0xCF, 0xCF, 0x0F}}, // mode 3: value masks set/reset
	};
	SetUnchained(pc, true);
	for (const Case& c : cases) {
		Graphics(pc, 0x05, 0x40);
		Graphics(pc, 0x03, 0x00);
		Graphics(pc, 0x01, 0x00);
		Graphics(pc, 0x08, 0xFF);
		pc.VideoStore8(0x10, 0x0F);
		pc.VideoLoad8(0x10);
		Graphics(pc, 0x00, c.set_reset);
		Graphics(pc, 0x01, c.enable);
		Graphics(pc, 0x03, c.rotate_function);
		Graphics(pc, 0x08, c.bit_mask);
		Graphics(pc, 0x05, static_cast<std::uint8_t>(0x40 | c.mode));
		pc.VideoStore8(0x20, c.value);
		for (int p = 0; p < 4; ++p) {
			EXPECT_EQ(vga().Plane(p, 0x20), c.planes[static_cast<std::size_t>(p)]) << int{c.value} << " plane " << p;
		}
	}
	// Read mode 1 at the last result: bits where planes 0 and 3 (Colour
	// Don't Care 09h) equal Colour Compare 01h (plane 0 set, plane 3 clear).
	Graphics(pc, 0x02, 0x01);
	Graphics(pc, 0x07, 0x09);
	Graphics(pc, 0x05, 0x48);
	EXPECT_EQ(pc.VideoLoad8(0x20), 0x00);
	Graphics(pc, 0x02, 0x00);
	EXPECT_EQ(pc.VideoLoad8(0x20), 0xF0);
}

// The processor window follows GC06 bits 3-2, and Misc bit 1 gates it.
// A word written to the sequencer's or graphics controller's index port is
// its low byte there and its high byte at the data port: registers, the
// index left behind and the stores that follow are those of two byte writes,
// out-of-range indices included.
TEST(VgaWordWrites, EqualTwoByteWrites)
{
	struct Write {
		std::uint16_t port;
		std::uint8_t index;
		std::uint8_t value;
	};
	const Write Writes[] = {
	    {vga::SequencerIndexPort, 0x04, 0x06}, {vga::SequencerIndexPort, 0x02, 0x05},
	    {vga::GraphicsIndexPort, 0x05, 0x40},  {vga::SequencerIndexPort, 0x0A, 0x03},
	    {vga::GraphicsIndexPort, 0x00, 0x0C},  {vga::GraphicsIndexPort, 0x01, 0x04},
	    {vga::SequencerIndexPort, 0x02, 0x0F}, {vga::GraphicsIndexPort, 0x18, 0x00},
	    {vga::GraphicsIndexPort, 0x08, 0x3C},  {vga::SequencerIndexPort, 0x02, 0xF6},
	    {vga::GraphicsIndexPort, 0x06, 0x05},  {vga::SequencerIndexPort, 0x01, 0x09},
	};
	Pc words(test_support::TestPcConfig());
	Pc bytes(test_support::TestPcConfig());
	words.BiosSetMode(0x13);
	bytes.BiosSetMode(0x13);
	for (std::size_t i = 0; i < std::size(Writes); ++i) {
		const Write& write = Writes[i];
		words.Out16(write.port, static_cast<std::uint16_t>(write.value << 8 | write.index));
		bytes.Out8(write.port, write.index);
		bytes.Out8(static_cast<std::uint16_t>(write.port + 1), write.value);
		const auto offset = static_cast<std::uint16_t>(0x100 * i + 3);
		words.VideoStore8(offset, static_cast<std::uint8_t>(0x91 + i));
		bytes.VideoStore8(offset, static_cast<std::uint8_t>(0x91 + i));
		EXPECT_TRUE(words.vga().registers() == bytes.vga().registers()) << "write " << i;
		EXPECT_EQ(words.In8(write.port), bytes.In8(write.port)) << "write " << i;
		for (int plane = 0; plane < 4; ++plane) {
			EXPECT_EQ(words.vga().Plane(plane, offset), bytes.vga().Plane(plane, offset))
			    << "write " << i << " plane " << plane;
		}
	}
}

TEST_F(VgaDeviceTest, MemoryWindowSelection)
{
	struct Case {
		std::uint8_t gc06;
		std::uint32_t inside;
		std::uint32_t outside;
	};
	const Case cases[] = {
	    {0x05, 0xA0010, 0xB0010}, {0x09, 0xB0010, 0xB8010}, {0x0D, 0xB8010, 0xA0010}, {0x01, 0xB0010, 0xC0010}};
	SetUnchained(pc, true);
	for (const Case& c : cases) {
		Graphics(pc, 0x06, c.gc06);
		vga().WriteMemory(c.outside, 0x77);
		EXPECT_EQ(vga().Plane(0, 0x0010), 0x00) << int{c.gc06};
		vga().WriteMemory(c.inside, 0x77);
		EXPECT_EQ(vga().Plane(0, 0x0010), 0x77) << int{c.gc06};
		vga().WriteMemory(c.inside, 0x00);
	}
	pc.Out8(0x3C2, 0x61);
	vga().WriteMemory(0xB0010, 0x77);
	EXPECT_EQ(vga().Plane(0, 0x0010), 0x00);
}

// The DAC keeps six bits, commits an entry on its third component, then
// moves to the next; the read index reads back in the same order.
TEST_F(VgaDeviceTest, DacMasksAndAutoIncrements)
{
	pc.Out8(0x3C8, 0xFF);
	pc.Out8(0x3C9, 0x40); // 64 keeps 0
	pc.Out8(0x3C9, 0xFF);
	EXPECT_EQ(vga().DacEntry(0xFF)[0], 0x00) << "not committed before blue";
	pc.Out8(0x3C9, 0x3E);
	for (const int c : {0x01, 0x02, 0x03}) {
		pc.Out8(0x3C9, static_cast<std::uint8_t>(c));
	}
	EXPECT_EQ(pc.In8(0x3C8), 0x01); // wrapped past FFh
	const std::uint8_t* entry = vga().DacEntry(0xFF);
	EXPECT_EQ((std::array<std::uint8_t, 3>{entry[0], entry[1], entry[2]}),
	          (std::array<std::uint8_t, 3>{0x00, 0x3F, 0x3E}));
	entry = vga().DacEntry(0x00);
	EXPECT_EQ((std::array<std::uint8_t, 3>{entry[0], entry[1], entry[2]}),
	          (std::array<std::uint8_t, 3>{0x01, 0x02, 0x03}));

	pc.Out8(0x3C7, 0xFF);
	EXPECT_EQ(pc.In8(0x3C7) & 0x03, 0x03);
	const std::uint8_t expected[] = {0x00, 0x3F, 0x3E, 0x01, 0x02, 0x03};
	for (const std::uint8_t e : expected) {
		EXPECT_EQ(pc.In8(0x3C9), e);
	}
	pc.Out8(0x3C6, 0x3C);
	EXPECT_EQ(pc.In8(0x3C6), 0x3C);
}

// CR11 bit 7 protects CR00-CR07 except CR07 bit 4; CR08 and up and CR11
// itself stay writable.
TEST_F(VgaDeviceTest, CrtcWriteProtect)
{
	ASSERT_EQ(ReadCrtc(pc, 0x11) & 0x80, 0x80);
	for (std::uint8_t index = 0; index < 7; ++index) {
		const std::uint8_t before = ReadCrtc(pc, index);
		Crtc(pc, index, static_cast<std::uint8_t>(before ^ 0x01));
		EXPECT_EQ(ReadCrtc(pc, index), before) << int{index};
	}
	Crtc(pc, 0x07, 0x00);
	EXPECT_EQ(ReadCrtc(pc, 0x07), 0x0F); // 1Fh with only the line compare bit cleared
	Crtc(pc, 0x13, 0x2D);
	EXPECT_EQ(ReadCrtc(pc, 0x13), 0x2D);
	Crtc(pc, 0x11, 0x0E);
	Crtc(pc, 0x06, 0x0D);
	Crtc(pc, 0x07, 0x3E);
	EXPECT_EQ(ReadCrtc(pc, 0x06), 0x0D);
	EXPECT_EQ(ReadCrtc(pc, 0x07), 0x3E);
}

// Misc bit 0 moves the CRTC and Input Status 1 between 3Dxh and 3Bxh.
TEST_F(VgaDeviceTest, IoAddressSelect)
{
	pc.Out8(0x3C2, 0x62);
	EXPECT_EQ(pc.In8(0x3CC), 0x62);
	pc.Out16(0x3B4, 0x2A13);
	EXPECT_EQ(vga().registers().cr[0x13], 0x2A);
	pc.Out16(0x3D4, 0x2B13);
	EXPECT_EQ(vga().registers().cr[0x13], 0x2A);
	EXPECT_EQ(pc.In8(0x3DA), 0xFF);
	pc.Out8(0x3C2, 0x63);
	EXPECT_EQ(ReadCrtc(pc, 0x13), 0x2A);
}

// Reading Input Status 1 sends the attribute flip-flop back to the index.
TEST_F(VgaDeviceTest, AttributeFlipFlop)
{
	pc.In8(0x3DA);
	pc.Out8(0x3C0, 0x13);
	pc.In8(0x3DA);
	pc.Out8(0x3C0, 0x32);
	pc.Out8(0x3C0, 0x05);
	EXPECT_EQ(vga().registers().ac[0x12], 0x05);
	EXPECT_EQ(vga().registers().ac[0x13], 0x00);
	EXPECT_EQ(pc.In8(0x3C0), 0x32);
	EXPECT_EQ(pc.In8(0x3C1), 0x05);
	// With the display reading the palette, palette registers stay unchanged.
	pc.Out8(0x3C0, 0x21);
	pc.Out8(0x3C0, 0x3F);
	EXPECT_EQ(vga().registers().ac[0x01], 0x01);
}

} // namespace
} // namespace platform
