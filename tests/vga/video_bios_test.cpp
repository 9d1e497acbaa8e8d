#include "tests/support/test_pc.h"
#include "tests/vga/vga_test_support.h"

#include "platform/services/text_font.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

using namespace vga_test;

std::array<std::uint8_t, 3> Entry(Vga& vga, int index)
{
	const std::uint8_t* e = vga.DacEntry(index);
	return {e[0], e[1], e[2]};
}

void FillAllPlanes(Pc& pc, std::uint8_t value)
{
	SetUnchained(pc, true);
	for (std::uint32_t offset = 0; offset < 0x10000; ++offset) {
		pc.VideoStore8(static_cast<std::uint16_t>(offset), value);
	}
}

// Mode 13h clears its 64 KiB window through chain-4: plane offsets that are
// multiples of 4, in every plane; the other three quarters keep their bytes.
// With bit 7 of the mode nothing is cleared.
TEST(VideoBiosTest, Mode13ClearsOnlyTheChainedWindow)
{
	Pc pc{test_support::TestPcConfig()};
	pc.BiosSetMode(0x13);
	FillAllPlanes(pc, 0xAA);
	pc.BiosSetMode(0x13);
	for (int p = 0; p < 4; ++p) {
		for (std::uint32_t offset = 0; offset < 0x10000; offset += 0x0FFB) {
			const auto o = static_cast<std::uint16_t>(offset);
			EXPECT_EQ(pc.vga().Plane(p, o), o % 4 == 0 ? 0x00 : 0xAA) << p << ":" << offset;
		}
	}
	FillAllPlanes(pc, 0x55);
	pc.BiosSetMode(0x93);
	EXPECT_EQ(pc.vga().Plane(0, 0), 0x55);
	EXPECT_EQ(pc.VideoLoad8(0), 0x55);
}

// The default palettes: spot values of the 256-colour rule and the
// 64-colour text set.
TEST(VideoBiosTest, DefaultPalettes)
{
	Pc pc{test_support::TestPcConfig()};
	pc.BiosSetMode(0x13);
	struct Case {
		int index;
		std::array<std::uint8_t, 3> rgb;
	};
	const Case mode13[] = {
	    {0, {0x00, 0x00, 0x00}},   {6, {0x2A, 0x15, 0x00}},   {15, {0x3F, 0x3F, 0x3F}},  {16, {0x00, 0x00, 0x00}},
	    {23, {0x18, 0x18, 0x18}},  {31, {0x3F, 0x3F, 0x3F}},  {32, {0x00, 0x00, 0x3F}},  {36, {0x3F, 0x00, 0x3F}},
	    {40, {0x3F, 0x00, 0x00}},  {44, {0x3F, 0x3F, 0x00}},  {48, {0x00, 0x3F, 0x00}},  {52, {0x00, 0x3F, 0x3F}},
	    {55, {0x00, 0x10, 0x3F}},  {57, {0x27, 0x1F, 0x3F}},  {104, {0x00, 0x00, 0x1C}}, {150, {0x0E, 0x15, 0x1C}},
	    {247, {0x0B, 0x0C, 0x10}}, {248, {0x00, 0x00, 0x00}},
	};
	for (const Case& c : mode13) {
		EXPECT_EQ(Entry(pc.vga(), c.index), c.rgb) << c.index;
	}
	pc.BiosSetMode(0x03);
	const Case text[] = {{0x06, {0x2A, 0x2A, 0x00}},
	                     {0x14, {0x2A, 0x15, 0x00}},
	                     {0x38, {0x15, 0x15, 0x15}},
	                     {0x3F, {0x3F, 0x3F, 0x3F}},
	                     {0x40, {0x00, 0x00, 0x00}}};
	for (const Case& c : text) {
		EXPECT_EQ(Entry(pc.vga(), c.index), c.rgb) << c.index;
	}
}

// Mode 03h: the text buffer holds spaces in attribute 07h, plane 2 holds
// the font at 32 bytes per character, and the BIOS registers are in place.
TEST(VideoBiosTest, Mode03FillsTextAndLoadsTheFont)
{
	Pc pc{test_support::TestPcConfig()};
	pc.BiosSetMode(0x13);
	pc.BiosSetMode(0x03);
	Vga& vga = pc.vga();
	for (const std::uint32_t offset : {0x0000u, 0x0F9Eu, 0x7FFEu}) {
		EXPECT_EQ(vga.ReadMemory(0xB8000 + offset), 0x20);
		EXPECT_EQ(vga.ReadMemory(0xB8001 + offset), 0x07);
	}
	const auto& font = TextFont8x16();
	for (const int c : {0x00, int{'A'}, 0xC4, 0xFF}) {
		for (int line = 0; line < 32; ++line) {
			const std::uint8_t expected = line < 16 ? font[static_cast<std::size_t>(c * 16 + line)] : 0;
			ASSERT_EQ(vga.Plane(2, static_cast<std::uint16_t>(c * 32 + line)), expected) << c << ":" << line;
		}
	}
	EXPECT_EQ(vga.registers().misc, 0x67);
	EXPECT_EQ(vga.registers().cr[0x11], 0x8E);
	EXPECT_EQ(vga.registers().sr[4], 0x02);
	EXPECT_EQ(vga.registers().gc[6], 0x0E);
	EXPECT_TRUE(vga.registers().palette_address_source);
	EXPECT_EQ(pc.video_bios().cursor_row(), 0);
	EXPECT_EQ(vga.registers().CursorLocation(), 0);
}

// The DAC block load waits for the start of the next vertical retrace and
// loads then, so successive loads land one frame apart.
TEST(VideoBiosTest, DacBlockLoadWaitsForTheRetraceStart)
{
	Pc pc{test_support::TestPcConfig()};
	pc.BiosSetMode(0x13);
	FrameRecorder recorder(pc);
	pc.AdvanceBy(3 * PicosPerMilli);
	std::array<std::uint8_t, 6> rgb = {1, 2, 3, 4, 5, 6};
	std::vector<EmuTime> loaded;
	for (int step = 0; step < 3; ++step) {
		rgb[0] = static_cast<std::uint8_t>(10 + step);
		pc.BiosLoadDac(0x80, 2, rgb.data());
		loaded.push_back(pc.Now());
		EXPECT_EQ(pc.In8(0x3DA) & 0x08, 0x08);
		EXPECT_EQ(Entry(pc.vga(), 0x80), (std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(10 + step), 2, 3}));
		EXPECT_EQ(Entry(pc.vga(), 0x81), (std::array<std::uint8_t, 3>{4, 5, 6}));
		// Loaded within a poll of the frame formed at that retrace start.
		ASSERT_FALSE(recorder.frames.empty());
		EXPECT_LE(loaded.back() - recorder.frames.back().time, 2 * BusCycle);
	}
	EXPECT_NEAR(ToSeconds(loaded[2] - loaded[1]), 1.0 / 70.086, 2e-6);
	EXPECT_EQ(recorder.frames.size(), 3u);
}

std::string TextRow(Vga& vga, int row)
{
	std::string text;
	for (int column = 0; column < 80; ++column) {
		text += static_cast<char>(vga.ReadMemory(0xB8000 + static_cast<std::uint32_t>((row * 80 + column) * 2)));
	}
	return text;
}

// DOS printing: the 80-column wrap, CR/LF/BS, and the page scrolling up
// with a blank bottom line once the cursor passes line 25.
TEST(VideoBiosTest, TeletypeWrapsAndScrolls)
{
	Pc pc{test_support::TestPcConfig()};
	const std::string eighty(80, 'x');
	pc.DosPrint((eighty + "ab$").c_str());
	EXPECT_EQ(TextRow(pc.vga(), 0), eighty);
	EXPECT_EQ(TextRow(pc.vga(), 1).substr(0, 3), "ab ");
	EXPECT_EQ(pc.video_bios().cursor_row(), 1);
	EXPECT_EQ(pc.video_bios().cursor_column(), 2);
	pc.DosPrint("\bc\r\n$");
	EXPECT_EQ(TextRow(pc.vga(), 1).substr(0, 3), "ac ");
	EXPECT_EQ(pc.vga().registers().CursorLocation(), 2 * 80);

	for (int line = 2; line < 26; ++line) {
		pc.DosPrint(("line " + std::to_string(line) + "\r\n$").c_str());
	}
	// Lines 0 and 1 scrolled off; "line 2" is on top, the bottom row blank.
	EXPECT_EQ(TextRow(pc.vga(), 0).substr(0, 7), "line 2 ");
	EXPECT_EQ(TextRow(pc.vga(), 23).substr(0, 8), "line 25 ");
	EXPECT_EQ(TextRow(pc.vga(), 24), std::string(80, ' '));
	EXPECT_EQ(pc.video_bios().cursor_row(), 24);
	EXPECT_EQ(pc.vga().ReadMemory(0xB8000 + 24 * 160 + 1), 0x07);
	EXPECT_EQ(pc.vga().registers().CursorLocation(), 24 * 80);

	// A character printed over a coloured cell takes that cell's colour.
	pc.vga().WriteMemory(0xB8000 + 24 * 160 + 1, 0x1E);
	pc.DosPrint("z$");
	EXPECT_EQ(pc.vga().ReadMemory(0xB8000 + 24 * 160), 'z');
	EXPECT_EQ(pc.vga().ReadMemory(0xB8000 + 24 * 160 + 1), 0x1E);
}

} // namespace
} // namespace platform
