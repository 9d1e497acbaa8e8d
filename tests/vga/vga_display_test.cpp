#include "tests/support/test_pc.h"
#include "tests/vga/vga_test_support.h"

#include "platform/services/text_font.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <set>
#include <string>

namespace platform {
namespace {

using namespace vga_test;

struct ModeCase {
	std::string name;
	std::function<void(Pc&)> set_up;
	int width;
	int height;
	double hz;
};

void PrintTo(const ModeCase& c, std::ostream* out)
{
	*out << c.name;
}

class DisplayModeTest : public ::testing::TestWithParam<ModeCase> {};

// Each mode's native picture size and frame rate come from its registers.
TEST_P(DisplayModeTest, PictureSizeAndFrameRate)
{
	const ModeCase& mode = GetParam();
	Pc pc{test_support::TestPcConfig()};
	mode.set_up(pc);
	FrameRecorder recorder(pc);
	pc.AdvanceBy(PicosPerSecond / 2);
	ASSERT_GE(recorder.frames.size(), 10u);
	// Leave the first frames (the mode change) out; the rest are evenly spaced.
	const auto& frames = recorder.frames;
	const FrameRecord& first = frames[2];
	const FrameRecord& last = frames.back();
	const double seconds = ToSeconds(last.time - first.time);
	const double hz = static_cast<double>(frames.size() - 3) / seconds;
	EXPECT_NEAR(hz, mode.hz, 0.005) << mode.name;
	for (std::size_t i = 3; i < frames.size(); ++i) {
		const EmuTime period = frames[i].time - frames[i - 1].time;
		EXPECT_NEAR(static_cast<double>(period), static_cast<double>(frames[3].time - frames[2].time), 1.0);
	}
	EXPECT_EQ(last.width, mode.width);
	EXPECT_EQ(last.height, mode.height);
	EXPECT_EQ(pc.vga().LastFrame().rgb.size(), static_cast<std::size_t>(mode.width * mode.height * 3));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, DisplayModeTest,
    ::testing::Values(
        // 28.322 MHz / (112 x 8 dots x 527 lines)
        ModeCase{"360x480", [](Pc& pc) { SetMode360x480(pc); }, 360, 480, 28322000.0 / (896.0 * 527)},
        // 25.175 MHz / (100 x 8 dots x 449 lines)
        ModeCase{"unchained400",
                 [](Pc& pc) {
	                 pc.BiosSetMode(0x13);
	                 SetUnchained(pc, true);
                 },
                 320, 400, 25175000.0 / (800.0 * 449)},
        ModeCase{"unchained200",
                 [](Pc& pc) {
	                 pc.BiosSetMode(0x13);
	                 SetUnchained(pc, false);
                 },
                 320, 200, 25175000.0 / (800.0 * 449)},
        ModeCase{"mode13", [](Pc& pc) { pc.BiosSetMode(0x13); }, 320, 200, 25175000.0 / (800.0 * 449)},
        // 28.322 MHz / (100 x 9 dots x 449 lines)
        ModeCase{"text03", [](Pc& pc) { pc.BiosSetMode(0x03); }, 720, 400, 28322000.0 / (900.0 * 449)}),
    [](const ::testing::TestParamInfo<ModeCase>& param) { return param.param.name; });

// The CRTC timing registers are protected after a BIOS mode set: the table
// written without unlocking changes only CR08 and up. The totals stay those
// of mode 13h, the new retrace start (line 490) lies beyond them, and no
// frame is formed any more: the monitor has lost its sync.
TEST(DisplayModeTest, TableWrittenWithoutUnlockingGivesAWrongPicture)
{
	Pc pc{test_support::TestPcConfig()};
	pc.BiosSetMode(0x13);
	for (const auto& [index, value] : display::Crtc360Table) {
		Crtc(pc, index, value);
	}
	FrameRecorder recorder(pc);
	pc.AdvanceBy(PicosPerSecond / 10);
	EXPECT_TRUE(recorder.frames.empty());
	EXPECT_EQ(pc.vga().timing().characters_per_line, 100);
	EXPECT_EQ(pc.vga().timing().lines, 449);
	EXPECT_EQ(pc.vga().timing().retrace_start, 490);
	EXPECT_EQ(pc.In8(0x3DA) & 0x08, 0);
}

// Input Status 1 bit 3 is set for the two retrace lines of every frame,
// bit 0 outside the displayed part of each line and frame.
TEST(RetraceTimingTest, StatusBitsFollowTheRaster)
{
	Pc pc{test_support::TestPcConfig()};
	pc.BiosSetMode(0x13);
	WaitRetraceStart(pc);
	const EmuTime start = pc.Now();
	WaitRetraceEnd(pc);
	const EmuTime end = pc.Now();
	// 2 lines of 800 dots at 25.175 MHz = 63.55 us, polled in 1 us steps.
	EXPECT_NEAR(ToSeconds(end - start) * 1e6, 63.55, 1.0);
	WaitRetraceStart(pc);
	EXPECT_NEAR(ToSeconds(pc.Now() - start), 1.0 / 70.086, 1e-5);
	const EmuTime next_start = pc.Now();

	// From the retrace start, 37 lines to line 0: display enable stays off
	// all that time; then each line is active for 640 of its 800 dots.
	int active = 0;
	int polls = 0;
	const EmuTime line_zero = next_start + FromSeconds(37.0 * 800 / 25175000.0);
	while (pc.Now() < line_zero - 2 * BusCycle) {
		ASSERT_TRUE(pc.In8(0x3DA) & 0x01);
	}
	pc.AdvanceTo(line_zero + BusCycle);
	for (; polls < 3178; ++polls) { // 100 lines at 1 us per poll
		active += (pc.In8(0x3DA) & 0x01) == 0;
	}
	EXPECT_NEAR(static_cast<double>(active) / polls, 640.0 / 800, 0.01);
}

// Changing the timing keeps the raster's place: the next retrace comes
// where the new totals put it, without a gap or a drift.
TEST(RetraceTimingTest, RetimingKeepsTheRasterPosition)
{
	Pc pc{test_support::TestPcConfig()};
	pc.BiosSetMode(0x13);
	WaitRetraceStart(pc);
	const EmuTime retrace = pc.Now();
	pc.AdvanceBy(5 * PicosPerMilli);
	// Switch to the 28 MHz clock mid-frame: the rest of the frame runs faster.
	pc.Out8(0x3C2, 0x67);
	WaitRetraceStart(pc);
	const double old_line = 800 / 25175000.0;
	const double new_line = 800 / 28322000.0;
	const double lines_done = 5e-3 / old_line;
	const double expected = 5e-3 + (449 - lines_done) * new_line;
	EXPECT_NEAR(ToSeconds(pc.Now() - retrace), expected, 2e-6);
	EXPECT_NEAR(ToSeconds(pc.vga().NextEventTime() - pc.vga().LastFrame().time), 449 * new_line, 1e-9);
}

// Writes that leave the raster's period alone (display end, retrace end)
// made mid-dot, frame after frame, do not move the retraces at all.
TEST(RetraceTimingTest, WritesThatKeepThePeriodCauseNoDrift)
{
	Pc pc{test_support::TestPcConfig()};
	pc.BiosSetMode(0x13);
	FrameRecorder recorder(pc);
	WaitRetraceStart(pc);
	const EmuTime first = recorder.frames.back().time;
	const DisplayTiming t = pc.vga().timing();
	for (int frame = 0; frame < 100; ++frame) {
		WaitRetraceEnd(pc);
		pc.AdvanceBy(3 * PicosPerMilli + 29'000 * frame % 39'000);
		Crtc(pc, 0x12, (frame & 1) ? 0x8F : 0x8E);
		Crtc(pc, 0x11, (frame & 1) ? 0x8E : 0x8F);
	}
	Crtc(pc, 0x11, 0x8E);
	Crtc(pc, 0x12, 0x8F);
	WaitRetraceStart(pc);
	const std::size_t frames = recorder.frames.size() - 1;
	ASSERT_GE(frames, 100u);
	const EmuTime expected =
	    TickTime(first, static_cast<std::int64_t>(frames) * t.DotsPerFrame(), t.dot_rate_num, t.dot_rate_den);
	EXPECT_NEAR(static_cast<double>(recorder.frames.back().time), static_cast<double>(expected), 1.0);
}

// A timing write while the raster is still in the first dot of a retrace,
// whose frame has just been formed, forms no second frame there; the next
// comes one frame of the new timing later. The second write at another
// instant of the same dot must not form one either.
TEST(RetraceTimingTest, TimingWriteInTheRetraceStartDotFormsNoSecondFrame)
{
	struct Case {
		const char* name;
		std::function<void(Pc&)> write;
	};
	const Case cases[] = {
	    {"dot clock", [](Pc& pc) { pc.Out8(0x3C2, 0x67); }},
	    {"horizontal total",
	     [](Pc& pc) {
		     Crtc(pc, 0x11, 0x0E);
		     Crtc(pc, 0x00, 0x60);
	     }},
	    {"vertical total",
	     [](Pc& pc) {
		     Crtc(pc, 0x11, 0x0E);
		     Crtc(pc, 0x06, 0xC0);
	     }},
	};
	for (const Case& c : cases) {
		Pc pc{test_support::TestPcConfig()};
		pc.BiosSetMode(0x13);
		FrameRecorder recorder(pc);
		WaitRetraceStart(pc);
		const EmuTime retrace = pc.vga().NextEventTime();
		pc.AdvanceTo(retrace + 1);
		const std::size_t formed = recorder.frames.size();
		ASSERT_EQ(recorder.frames.back().time, retrace) << c.name;
		c.write(pc);
		pc.AdvanceTo(retrace + 2);
		pc.Out8(0x3C2, 0x63);
		pc.Out8(0x3C2, 0x67);
		pc.AdvanceBy(BusCycle);
		EXPECT_EQ(recorder.frames.size(), formed) << c.name;
		WaitRetraceStart(pc);
		ASSERT_EQ(recorder.frames.size(), formed + 1) << c.name;
		const DisplayTiming& t = pc.vga().timing();
		const double period = static_cast<double>(t.DotsPerFrame()) * static_cast<double>(t.dot_rate_den) /
		                      static_cast<double>(t.dot_rate_num);
		EXPECT_NEAR(ToSeconds(recorder.frames.back().time - retrace), period, 1e-8) << c.name;
	}
}

// A start address written during a frame is latched at the next retrace
// start, so the frame formed then still shows the old start and the one
// after it the new.
TEST(StartAddressTest, NewStartShowsFromTheNextFrame)
{
	Pc pc{test_support::TestPcConfig()};
	pc.BiosSetMode(0x13);
	SetUnchained(pc, true);
	// Page 0 in colour 1, the page at 8000h in colour 2.
	for (std::uint32_t offset = 0; offset < 0x10000; ++offset) {
		pc.VideoStore8(static_cast<std::uint16_t>(offset), offset < 0x8000 ? 1 : 2);
	}
	FrameRecorder recorder(pc);
	WaitRetraceEnd(pc);
	Crtc(pc, 0x0D, 0x00);
	Crtc(pc, 0x0C, 0x80);
	const std::array<std::uint8_t, 3> blue = {0, 0, 170};
	const std::array<std::uint8_t, 3> green = {0, 170, 0};
	WaitRetraceStart(pc);
	EXPECT_EQ(pc.vga().LastFrame().start_address, 0x0000);
	EXPECT_EQ(PixelAt(pc.vga().LastFrame(), 0, 0), blue);
	WaitRetraceStart(pc);
	EXPECT_EQ(pc.vga().LastFrame().start_address, 0x8000);
	EXPECT_EQ(PixelAt(pc.vga().LastFrame(), 0, 0), green);
	EXPECT_EQ(PixelAt(pc.vga().LastFrame(), 319, 399), green);
}

// In the unchained modes pixel x of a row is plane x mod 4 at x / 4; rows
// are 80 (or 90) bytes apart, and 13h's doubled rows give one picture row.
TEST(PictureTest, PlanarPixelsLandWhereTheRegistersSay)
{
	struct Case {
		const char* name;
		std::function<void(Pc&)> set_up;
		int pitch;
	};
	const Case cases[] = {
	    {"360x480", [](Pc& pc) { SetMode360x480(pc); }, 90},
	    {"unchained400",
	     [](Pc& pc) {
		     pc.BiosSetMode(0x13);
		     SetUnchained(pc, true);
	     },
	     80},
	    {"unchained200",
	     [](Pc& pc) {
		     pc.BiosSetMode(0x13);
		     SetUnchained(pc, false);
	     },
	     80},
	};
	for (const Case& c : cases) {
		Pc pc{test_support::TestPcConfig()};
		c.set_up(pc);
		// Pixel (x, y) = (7, 3): plane 3, offset 3 * pitch + 1, DAC entry 40 (red).
		Sequencer(pc, 0x02, 0x08);
		pc.VideoStore8(static_cast<std::uint16_t>(3 * c.pitch + 1), 40);
		pc.Out8(0x3C6, 0xFF);
		WaitRetraceStart(pc);
		const Frame& frame = pc.vga().LastFrame();
		const std::array<std::uint8_t, 3> red = {255, 0, 0};
		const std::array<std::uint8_t, 3> black = {0, 0, 0};
		EXPECT_EQ(PixelAt(frame, 7, 3), red) << c.name;
		EXPECT_EQ(PixelAt(frame, 6, 3), black) << c.name;
		EXPECT_EQ(PixelAt(frame, 7, 4), black) << c.name;
	}
}

// The CRTC's counters restart at the totals, so a display end at or past a
// total is never reached: the picture is the whole raster in that direction.
TEST(PictureTest, DisplayEndPastTheTotalGivesTheWholeRaster)
{
	struct Case {
		const char* name;
		std::function<void(Pc&)> write;
		int width;
		int height;
	};
	const Case cases[] = {
	    // 100 lines (VT 98, retrace at line 88): 50 doubled rows of 400 asked for.
	    {"vertical",
	     [](Pc& pc) {
		     Crtc(pc, 0x07, 0x1A);
		     Crtc(pc, 0x10, 0x58);
		     Crtc(pc, 0x06, 0x62);
	     },
	     320, 50},
	    // 69 character clocks per line: 276 pixels of 320 asked for.
	    {"horizontal", [](Pc& pc) { Crtc(pc, 0x00, 0x40); }, 276, 200},
	};
	for (const Case& c : cases) {
		Pc pc{test_support::TestPcConfig()};
		pc.BiosSetMode(0x13);
		Crtc(pc, 0x11, 0x0E);
		c.write(pc);
		WaitRetraceStart(pc);
		WaitRetraceStart(pc);
		const Frame& frame = pc.vga().LastFrame();
		EXPECT_EQ(frame.width, c.width) << c.name;
		EXPECT_EQ(frame.height, c.height) << c.name;
		EXPECT_EQ(frame.rgb.size(), static_cast<std::size_t>(c.width * c.height * 3)) << c.name;
	}
}

// Mode 13h: chain-4 addressing and doubleword scanning give a linear
// 320x200 picture; the PEL mask applies to every pixel; DAC components
// show as (c * 255 + 31) / 63.
TEST(PictureTest, ChainedPixelsAndDacConversion)
{
	Pc pc{test_support::TestPcConfig()};
	pc.BiosSetMode(0x13);
	pc.VideoStore8(199 * 320 + 318, 0x21);
	pc.Out8(0x3C8, 0x21);
	for (const int c : {0x01, 0x20, 0x3F}) {
		pc.Out8(0x3C9, static_cast<std::uint8_t>(c));
	}
	WaitRetraceStart(pc);
	WaitRetraceStart(pc);
	const std::array<std::uint8_t, 3> colour = {4, 130, 255};
	EXPECT_EQ(PixelAt(pc.vga().LastFrame(), 318, 199), colour);
	// Masked to 01h the pixel shows entry 1, blue.
	pc.Out8(0x3C6, 0x03);
	WaitRetraceStart(pc);
	const std::array<std::uint8_t, 3> blue = {0, 0, 170};
	EXPECT_EQ(PixelAt(pc.vga().LastFrame(), 318, 199), blue);
}

// Text mode: 9-dot cells from the font in plane 2, attribute colours, the
// ninth column copied only for the line-drawing codes, and the cursor.
TEST(PictureTest, TextCellsFromFontAndAttributes)
{
	Pc pc{test_support::TestPcConfig()};
	pc.BiosSetMode(0x03);
	Vga& vga = pc.vga();
	// 'A' white on blue at (0, 0); the horizontal line C4h and '-' light grey.
	const std::pair<std::uint8_t, std::uint8_t> cells[] = {{'A', 0x1F}, {0xC4, 0x07}, {'-', 0x07}};
	for (std::uint32_t i = 0; i < 3; ++i) {
		vga.WriteMemory(0xB8000 + 2 * i, cells[i].first);
		vga.WriteMemory(0xB8001 + 2 * i, cells[i].second);
	}
	// Cursor off so that it covers nothing here.
	Crtc(pc, 0x0A, 0x20);
	WaitRetraceStart(pc);
	WaitRetraceStart(pc);
	const Frame& frame = vga.LastFrame();
	const auto& font = TextFont8x16();
	const std::array<std::uint8_t, 3> white = {255, 255, 255};
	const std::array<std::uint8_t, 3> blue = {0, 0, 170};
	const std::array<std::uint8_t, 3> grey = {170, 170, 170};
	const std::array<std::uint8_t, 3> black = {0, 0, 0};
	for (int y = 0; y < 16; ++y) {
		for (int x = 0; x < 8; ++x) {
			const bool on = (font['A' * 16 + y] >> (7 - x)) & 1;
			ASSERT_EQ(PixelAt(frame, x, y), on ? white : blue) << x << "," << y;
		}
		EXPECT_EQ(PixelAt(frame, 8, y), blue);
	}
	const int line = [&] {
		for (int y = 0; y < 16; ++y) {
			if (font[0xC4 * 16 + y] & 1) {
				return y;
			}
		}
		return -1;
	}();
	ASSERT_GE(line, 0);
	EXPECT_EQ(PixelAt(frame, 9 + 8, line), grey); // C4h: column 9 copies column 8
	int dash_line = -1;
	for (int y = 0; y < 16; ++y) {
		if (font['-' * 16 + y]) {
			dash_line = y;
		}
	}
	ASSERT_GE(dash_line, 0);
	EXPECT_EQ(PixelAt(frame, 18 + 8, dash_line), black); // '-': background

	// The BIOS cursor (lines 13-14) at the home position, while it blinks on.
	Crtc(pc, 0x0A, 0x0D);
	bool seen_on = false;
	bool seen_off = false;
	for (int i = 0; i < 20; ++i) {
		WaitRetraceStart(pc);
		const bool on = PixelAt(vga.LastFrame(), 4, 13) == white && PixelAt(vga.LastFrame(), 4, 12) != white;
		(on ? seen_on : seen_off) = true;
	}
	EXPECT_TRUE(seen_on);
	EXPECT_TRUE(seen_off);
}

// Held in sequencer reset, or with the palette given to the host, the
// picture is blank but keeps its size and the frames keep coming.
TEST(PictureTest, BlankWhileSequencerResetOrPaletteHeld)
{
	for (const bool reset : {true, false}) {
		Pc pc{test_support::TestPcConfig()};
		pc.BiosSetMode(0x13);
		for (std::uint16_t offset = 0; offset < 64000; ++offset) {
			pc.VideoStore8(offset, 15);
		}
		if (reset) {
			Sequencer(pc, 0x00, 0x01);
		} else {
			pc.In8(0x3DA);
			pc.Out8(0x3C0, 0x00);
		}
		WaitRetraceStart(pc);
		const Frame& frame = pc.vga().LastFrame();
		EXPECT_EQ(frame.width, 320);
		EXPECT_EQ(frame.height, 200);
		EXPECT_EQ(PixelAt(frame, 100, 100), (std::array<std::uint8_t, 3>{0, 0, 0}));
	}
}

// A frame formed from the same memory, registers and start address keeps
// the last picture (its number and pixels); any change to what the picture
// is made of forms it anew, and the new pixels show the change.
TEST(StillPictureTest, NewPictureExactlyWhenItsSourcesChange)
{
	struct Case {
		std::string name;
		std::function<void(Pc&)> change;
		bool new_picture;
	};
	const std::vector<Case> cases = {
	    {"nothing", [](Pc&) {}, false},
	    {"store of the byte already there", [](Pc& pc) { pc.VideoStore8(321, 7); }, false},
	    {"store of a new byte", [](Pc& pc) { pc.VideoStore8(321, 9); }, true},
	    {"DAC entry",
	     [](Pc& pc) {
		     pc.Out8(0x3C8, 7);
		     for (const std::uint8_t c : std::initializer_list<std::uint8_t>{63, 0, 0}) {
			     pc.Out8(0x3C9, c);
		     }
	     },
	     true},
	    {"PEL mask", [](Pc& pc) { pc.Out8(0x3C6, 0x03); }, true},
	    {"start address", [](Pc& pc) { Crtc(pc, 0x0D, 0x50); }, true},
	};
	for (const Case& c : cases) {
		Pc pc;
		pc.BiosSetMode(0x13);
		pc.VideoStore8(321, 7);
		WaitRetraceStart(pc);
		WaitRetraceStart(pc);
		const Frame before = pc.vga().LastFrame();
		c.change(pc);
		// Two frames: a start address shows from the frame after the write.
		WaitRetraceStart(pc);
		WaitRetraceStart(pc);
		const Frame& after = pc.vga().LastFrame();
		EXPECT_GT(after.number, before.number) << c.name;
		EXPECT_EQ(after.picture != before.picture, c.new_picture) << c.name;
		EXPECT_EQ(after.rgb != before.rgb, c.new_picture) << c.name;
	}
}

// The picture of `frame` formed whole from the VGA's present memory and
// registers, row by row from nothing.
Frame FormedWhole(Pc& pc, const Frame& frame)
{
	VgaPlanes planes;
	for (int p = 0; p < 4; ++p) {
		for (std::size_t o = 0; o < 0x10000; ++o) {
			planes[static_cast<std::size_t>(p)][o] = pc.vga().Plane(p, static_cast<std::uint16_t>(o));
		}
	}
	std::vector<ScanLine> lines;
	Frame whole;
	RenderFrame(pc.vga().registers(), planes, frame.start_address, frame.number, lines, whole);
	return whole;
}

// A picture formed again from the rows whose memory changed is the picture
// formed whole: stores at the ends of rows, in the middle, and in the same
// frame as a change elsewhere, in the chained and unchained 256-colour modes.
TEST(StillPictureTest, ChangedRowsGiveTheWholePicture)
{
	const std::vector<std::pair<std::string, std::function<void(Pc&)>>> modes = {
	    {"mode 13h", [](Pc& pc) { pc.BiosSetMode(0x13); }},
	    {"unchained 320x400", [](Pc& pc) { SetUnchained(pc, true); }},
	    {"360x480", [](Pc& pc) { SetMode360x480(pc); }},
	};
	for (const auto& [name, set_up] : modes) {
		Pc pc;
		set_up(pc);
		for (std::uint16_t offset = 0; offset < 0x8000; offset += 97) {
			pc.VideoStore8(offset, static_cast<std::uint8_t>(offset >> 3));
		}
		WaitRetraceStart(pc);
		for (const std::uint16_t offset :
		     std::initializer_list<std::uint16_t>{79, 80, 319, 320, 5000, 5001, 12345, 0x7FFF}) {
			pc.VideoStore8(offset, static_cast<std::uint8_t>(offset * 7 + 1));
			WaitRetraceStart(pc);
			const Frame& formed = pc.vga().LastFrame();
			EXPECT_EQ(formed.rgb, FormedWhole(pc, formed).rgb) << name << ", store at " << offset;
		}
	}
}

// A text picture follows the blink phases it shows: the cursor's (every 8
// frames) while a cursor cell is on the screen, the characters' (every 16)
// while a blinking one is; a graphics picture neither. A phase shown before
// over the same memory gives that picture again, not one formed anew. Every
// frame is the picture formed whole, and NextPictureChange names the frame
// at which the picture next changes.
TEST(StillPictureTest, TextPictureFollowsTheBlinkPhasesItShows)
{
	struct Case {
		std::string name;
		std::uint8_t mode;
		std::function<void(Pc&)> set_up;
		int edge_every; // frames between picture changes, 0 for none
		std::size_t pictures;
	};
	const auto blinking = [](Pc& pc) {
		pc.vga().WriteMemory(0xB8000 + 2 * 85, 'A');
		pc.vga().WriteMemory(0xB8001 + 2 * 85, 0x87);
	};
	const std::vector<Case> cases = {
	    {"text with the cursor", 0x03, [](Pc&) {}, 8, 2},
	    {"text with the cursor and a blinking character", 0x03, blinking, 8, 4},
	    {"text with a blinking character, cursor off", 0x03,
	     [&](Pc& pc) {
		     blinking(pc);
		     Crtc(pc, vga::CrtcCursorStart, ReadCrtc(pc, vga::CrtcCursorStart) | vga::CrtcCursorOffBit);
	     },
	     16, 2},
	    {"text with the cursor off", 0x03,
	     [](Pc& pc) { Crtc(pc, vga::CrtcCursorStart, ReadCrtc(pc, vga::CrtcCursorStart) | vga::CrtcCursorOffBit); }, 0,
	     1},
	    {"graphics", 0x13, [](Pc&) {}, 0, 1},
	};
	for (const Case& c : cases) {
		Pc pc;
		pc.BiosSetMode(c.mode);
		c.set_up(pc);
		WaitRetraceStart(pc);
		WaitRetraceStart(pc);
		std::uint64_t picture = pc.vga().LastFrame().picture;
		std::set<std::uint64_t> pictures;
		EmuTime predicted = pc.vga().NextPictureChange();
		for (int i = 0; i < 64; ++i) {
			WaitRetraceStart(pc);
			const Frame& frame = pc.vga().LastFrame();
			const bool edge = c.edge_every != 0 && frame.number % static_cast<std::uint64_t>(c.edge_every) == 0;
			EXPECT_EQ(frame.picture != picture, edge) << c.name << ", frame " << frame.number;
			if (edge) {
				EXPECT_EQ(frame.time, predicted) << c.name << ", frame " << frame.number;
			}
			if (c.edge_every == 0) {
				EXPECT_EQ(pc.vga().NextPictureChange(), TimedDevice::Never) << c.name;
			}
			predicted = pc.vga().NextPictureChange();
			picture = frame.picture;
			pictures.insert(frame.picture);
			EXPECT_TRUE(frame.rgb == FormedWhole(pc, frame).rgb) << c.name << ", frame " << frame.number;
		}
		EXPECT_EQ(pictures.size(), c.pictures) << c.name;
		// A store that changes the screen forms a new picture at the next frame.
		pc.vga().WriteMemory(c.mode == 0x03 ? 0xB8000 + 2 * 500 : 0xA0000 + 321, 'Z');
		EXPECT_EQ(pc.vga().NextPictureChange(), pc.vga().NextEventTime()) << c.name;
		WaitRetraceStart(pc);
		EXPECT_EQ(pictures.count(pc.vga().LastFrame().picture), 0u) << c.name;
	}
}

} // namespace
} // namespace platform
