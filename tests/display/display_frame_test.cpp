// The display routines' register values, seen as a viewer sees them: known
// pixels plotted through the unchained planes must appear where they belong
// in the formed frame, and nowhere else.

#include "display/display.h"
#include "platform/pc.h"
#include "platform/vga/vga_render.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace display {
namespace {

struct Pixel {
	int x;
	int y;
	std::uint8_t colour;
};

struct ModeCase {
	const char* name;
	std::function<void(platform::Pc&, Display&)> set_up;
	int width;
	int height;
	int pitch; // bytes from one row to the next in each plane
};

const ModeCase Modes[] = {
    {"360x480", [](platform::Pc&, Display& display) { display.SetMode360x480(); }, 360, 480, 90},
    {"unchained 400",
     [](platform::Pc& pc, Display& display) {
	     pc.BiosSetMode(0x13);
	     display.SetUnchained400();
     },
     320, 400, 80},
    {"unchained 200",
     [](platform::Pc& pc, Display& display) {
	     pc.BiosSetMode(0x13);
	     display.SetUnchained200();
     },
     320, 200, 80},
};

// Corners, the four planes of one byte, a row's last byte and the middle.
std::vector<Pixel> PixelsFor(const ModeCase& mode)
{
	const int right = mode.width - 1;
	const int bottom = mode.height - 1;
	return {{0, 0, 1},     {1, 0, 2},         {2, 0, 3},          {3, 0, 4},
	        {right, 0, 5}, {0, bottom, 6},    {right, bottom, 7}, {mode.width / 2 + 1, mode.height / 2, 8},
	        {4, 1, 9},     {right - 2, 1, 10}};
}

// Distinct colours for the plotted pixels; entry 0 stays black.
void LoadColours(Display& display)
{
	std::vector<DacEntry> entries;
	for (std::uint8_t i = 1; i <= 10; ++i) {
		entries.push_back(DacEntry{i, static_cast<std::uint8_t>(i * 6), static_cast<std::uint8_t>(63 - i * 5),
		                           static_cast<std::uint8_t>(i * 3 + 1)});
	}
	display.LoadDacEntries(entries);
}

void Plot(platform::Pc& pc, Display& display, std::uint16_t start, int pitch, const Pixel& pixel)
{
	display.SetMapMask(static_cast<std::uint8_t>(1 << (pixel.x & 3)));
	pc.VideoStore8(static_cast<std::uint16_t>(start + pixel.y * pitch + pixel.x / 4), pixel.colour);
}

// The frame formed after the next two retrace starts: the first latches a
// start address written before it, the second shows it.
const platform::Frame& NextFrames(Display& display, platform::Pc& pc)
{
	display.WaitRetraceStart();
	display.WaitRetraceStart();
	return pc.vga().LastFrame();
}

// Compares the whole frame with black plus the pixels, reporting the first
// few differences.
void ExpectPicture(platform::Pc& pc, const platform::Frame& frame, const ModeCase& mode,
                   const std::vector<Pixel>& pixels)
{
	ASSERT_EQ(frame.width, mode.width);
	ASSERT_EQ(frame.height, mode.height);
	std::vector<std::uint8_t> expected(static_cast<std::size_t>(mode.width * mode.height) * 3, 0);
	for (const Pixel& pixel : pixels) {
		const std::uint8_t* dac = pc.vga().DacEntry(pixel.colour);
		for (int c = 0; c < 3; ++c) {
			expected[static_cast<std::size_t>((pixel.y * mode.width + pixel.x) * 3 + c)] = platform::DacTo8Bit(dac[c]);
		}
	}
	int reported = 0;
	for (std::size_t i = 0; i < expected.size() && reported < 5; i += 3) {
		if (frame.rgb[i] != expected[i] || frame.rgb[i + 1] != expected[i + 1] || frame.rgb[i + 2] != expected[i + 2]) {
			const int at = static_cast<int>(i / 3);
			ADD_FAILURE() << "pixel (" << at % mode.width << ", " << at / mode.width << ") is " << int{frame.rgb[i]}
			              << "," << int{frame.rgb[i + 1]} << "," << int{frame.rgb[i + 2]} << ", expected "
			              << int{expected[i]} << "," << int{expected[i + 1]} << "," << int{expected[i + 2]};
			++reported;
		}
	}
}

TEST(DisplayPicture, PlottedPixelsAppearWhereTheyBelongInEachMode)
{
	for (const ModeCase& mode : Modes) {
		SCOPED_TRACE(mode.name);
		platform::Pc pc;
		Display display(pc);
		mode.set_up(pc, display);
		display.ClearPlanes();
		LoadColours(display);
		const std::vector<Pixel> pixels = PixelsFor(mode);
		for (const Pixel& pixel : pixels) {
			Plot(pc, display, 0, mode.pitch, pixel);
		}
		ExpectPicture(pc, NextFrames(display, pc), mode, pixels);
	}
}

// Start addresses whose low byte is not 0, so that both bytes must reach
// the CRTC and both must be latched.
TEST(DisplayPicture, DisplayStartMovesThePictureByBothBytes)
{
	for (const ModeCase& mode : Modes) {
		for (const std::uint16_t start : {std::uint16_t{32080}, std::uint16_t{0x00B4}, std::uint16_t{0x7F5A}}) {
			SCOPED_TRACE(std::string(mode.name) + ", start " + std::to_string(start));
			platform::Pc pc;
			Display display(pc);
			mode.set_up(pc, display);
			display.ClearPlanes();
			LoadColours(display);
			const std::vector<Pixel> pixels = PixelsFor(mode);
			for (const Pixel& pixel : pixels) {
				Plot(pc, display, start, mode.pitch, pixel);
			}
			display.SetDisplayStart(start);
			const platform::Frame& frame = NextFrames(display, pc);
			EXPECT_EQ(frame.start_address, start);
			ExpectPicture(pc, frame, mode, pixels);
		}
	}
}

} // namespace
} // namespace display
