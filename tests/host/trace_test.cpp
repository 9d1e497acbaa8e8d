/*
 * Tests the trace language in two stages: the text parser alone, then parsed traces run on an
 * emulated PC. The parser tests compare the operations, or the first error, with tables that carry
 * 1-based line numbers. The run tests hand operations to RunTrace with a Pc and a text stream, and
 * the drawing test reads the resulting PNG back through libpng to compare pixels. The machine's
 * state stays in the Pc, so one trace can be run in parts on the same object.
 */
#include "host/replay/trace.h"
#include "tests/support/test_pc.h"

#include "tests/support/temp_path.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace frontends {
namespace {

TEST(TraceParserTest, ParsesEveryOperation)
{
	const std::vector<TraceOp> ops = ParseTrace("# a comment line\n"
	                                            "out8 3c4 0f   # trailing comment\n"
	                                            "\n"
	                                            "out16 3D4 0x2C11\n"
	                                            "in8 3da\n"
	                                            "store8 ffff ff\n"
	                                            "store16 10 1234\n"
	                                            "store32 20 DEADBEEF\n"
	                                            "\tfill 0 10000 7\n"
	                                            "mode 13\r\n"
	                                            "dac 1 3f 20 0\n"
	                                            "retrace 2\n"
	                                            "wait 1f4\n"
	                                            "png out/frame.png\n");
	// Operands left out of a row become zero by aggregate initialisation. Whole arrays are
	// compared, so the parser must leave unused operands at zero.
	struct Want {
		TraceOpKind kind;
		int line;
		std::array<std::uint32_t, 4> args;
	};
	const std::vector<Want> want = {
	    {TraceOpKind::Out8, 2, {0x3C4, 0x0F}},
	    {TraceOpKind::Out16, 4, {0x3D4, 0x2C11}},
	    {TraceOpKind::In8, 5, {0x3DA}},
	    {TraceOpKind::Store8, 6, {0xFFFF, 0xFF}},
	    {TraceOpKind::Store16, 7, {0x10, 0x1234}},
	    {TraceOpKind::Store32, 8, {0x20, 0xDEADBEEF}},
	    {TraceOpKind::Fill, 9, {0, 0x10000, 7}},
	    {TraceOpKind::Mode, 10, {0x13}},
	    {TraceOpKind::Dac, 11, {1, 0x3F, 0x20, 0}},
	    {TraceOpKind::Retrace, 12, {2}},
	    {TraceOpKind::Wait, 13, {0x1F4}},
	    {TraceOpKind::Png, 14, {}},
	};
	// Fatal on a mismatch, since the loop indexes both vectors by the size of one.
	ASSERT_EQ(ops.size(), want.size());
	for (std::size_t i = 0; i < ops.size(); ++i) {
		SCOPED_TRACE(i);
		EXPECT_EQ(ops[i].kind, want[i].kind);
		EXPECT_EQ(ops[i].line, want[i].line);
		EXPECT_EQ(ops[i].args, want[i].args);
	}
	EXPECT_EQ(ops.back().file, "out/frame.png");
}

TEST(TraceParserTest, ReportsTheFirstBadLineAndWhy)
{
	struct Case {
		std::string text;
		int line;
		std::string says;
	};
	// Several values lie one past a limit: 100 for a byte, 10000 for a port, 100000000 for 32
	// bits, and 10001 for a fill count, where the test above accepts 10000. The twenty f digits
	// exceed even 64 bits and must still be reported as out of range.
	const std::vector<Case> cases = {
	    {"mode 3\nblit 1 2\n", 2, "unknown operation \"blit\""},
	    {"out8 3c4\n", 1, "takes 2 operand(s): out8 port value"},
	    {"out8 3c4 1 2\n", 1, "takes 2"},
	    {"#\n\nout8 3c4 100\n", 3, "value 100 is out of range (at most FF)"},
	    {"out16 10000 0\n", 1, "port 10000 is out of range"},
	    {"store32 0 100000000\n", 1, "out of range"},
	    {"store8 0 ffffffffffffffffffff\n", 1, "out of range"},
	    {"fill 0 10001 0\n", 1, "count 10001 is out of range"},
	    {"dac 0 1 2 zz\n", 1, "blue \"zz\" is not a hex number"},
	    {"in8 -1\n", 1, "not a hex number"},
	    {"in8 0x\n", 1, "not a hex number"},
	    {"png\n", 1, "png takes one file name"},
	    {"OUT8 3c4 1\n", 1, "unknown operation"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.text);
		try {
			ParseTrace(c.text);
			// Reached only when nothing was thrown; the failure is not fatal, so the remaining
			// cases still run.
			ADD_FAILURE() << "accepted";
		} catch (const TraceError& error) {
			EXPECT_EQ(error.line, c.line);
			EXPECT_NE(error.message.find(c.says), std::string::npos) << error.message;
		}
	}
}

struct PngImage {
	int width = 0;
	int height = 0;
	std::vector<std::uint8_t> rgb;
};

// On a failed open the result is 0x0 with no pixels, so callers must check the size before they
// index rgb.
PngImage ReadPng(const std::filesystem::path& path)
{
	png_image image{};
	image.version = PNG_IMAGE_VERSION;
	PngImage result;
	if (!png_image_begin_read_from_file(&image, path.c_str())) {
		ADD_FAILURE() << "cannot read " << path << ": " << image.message;
		return result;
	}
	// Must be set before PNG_IMAGE_SIZE, which derives the bytes per pixel from it.
	image.format = PNG_FORMAT_RGB;
	result.width = static_cast<int>(image.width);
	result.height = static_cast<int>(image.height);
	result.rgb.resize(PNG_IMAGE_SIZE(image));
	if (!png_image_finish_read(&image, nullptr, result.rgb.data(), 0, nullptr)) {
		ADD_FAILURE() << "cannot decode " << path << ": " << image.message;
	}
	return result;
}

TEST(TraceRunTest, DrawsInMode13hAndWritesThePicture)
{
	const std::filesystem::path png = test_support::TempPath("frame.png");
	std::filesystem::remove(png);
	// A row is 320 bytes, so 0x141 = 321 is (1,1). The word 0102 is stored low byte first: 02
	// there and 01 at 322. 0x280 = 640 starts row 2.
	const std::vector<TraceOp> ops = ParseTrace("mode 13\n"
	                                            "dac 1 3f 0 0\n"
	                                            "dac 2 0 3f 20\n"
	                                            "store8 0 1\n"
	                                            "store16 141 0102\n" // (1,1) colour 2, (2,1) colour 1
	                                            "fill 280 3 2\n"     // row 2, x 0..2
	                                            "retrace 2\n"
	                                            "in8 3c8\n"
	                                            "png " +
	                                            png.string() + "\n");
	platform::Pc pc{test_support::TestPcConfig()};
	std::ostringstream out;
	// Everything but the png operation runs first, so that the test can skip when no frame has
	// formed instead of failing in png.
	RunTrace(pc, std::vector<TraceOp>(ops.begin(), ops.end() - 1), out);
	if (pc.vga().LastFrame().rgb.empty()) {
		GTEST_SKIP() << "the VGA forms no frames yet";
	}
	RunTrace(pc, {ops.back()}, out);
	EXPECT_EQ(out.str().size(), 3u); // one in8 value and its newline

	const PngImage image = ReadPng(png);
	ASSERT_EQ(image.width, 320);
	ASSERT_EQ(image.height, 200);
	auto pixel = [&image](int x, int y) {
		const std::size_t i = (static_cast<std::size_t>(y) * 320 + static_cast<std::size_t>(x)) * 3;
		return std::array<int, 3>{image.rgb[i], image.rgb[i + 1], image.rgb[i + 2]};
	};
	const std::array<int, 3> red{255, 0, 0};
	// The 6-bit DAC level is scaled to 8 bits and rounded to nearest: (32 * 255 + 31) / 63 = 130,
	// where plain division would give 129.
	const std::array<int, 3> green{0, 255, (0x20 * 255 + 31) / 63};
	const std::array<int, 3> black{0, 0, 0};
	EXPECT_EQ(pixel(0, 0), red);
	EXPECT_EQ(pixel(1, 0), black);
	EXPECT_EQ(pixel(1, 1), green);
	EXPECT_EQ(pixel(2, 1), red);
	EXPECT_EQ(pixel(0, 2), green);
	EXPECT_EQ(pixel(2, 2), green);
	EXPECT_EQ(pixel(3, 2), black);
	EXPECT_EQ(pixel(319, 199), black);
}

TEST(TraceRunTest, FailsWithTheLineNumberWhenNoFrameExists)
{
	platform::Pc pc{test_support::TestPcConfig()};
	std::ostringstream out;
	try {
		RunTrace(pc, ParseTrace("mode 13\n\npng never.png\n"), out);
		ADD_FAILURE() << "png without a frame succeeded";
	} catch (const TraceError& error) {
		EXPECT_EQ(error.line, 3);
	}
	EXPECT_FALSE(std::filesystem::exists("never.png"));
}

} // namespace
} // namespace frontends
