/*
 * Drives the display routines against an emulated PC and checks their effect on planes, registers,
 * DAC and emulated time. The fixture owns one machine with a Display on top; tests usually set
 * mode 13h through the BIOS first, then switch modes and wait for retraces to let frames pass.
 * Rates are measured in emulated time, so they do not depend on the host's speed.
 */
#include "display/display.h"

#include "platform/pc.h"
#include "platform/vga/vga_ports.h"

#include <gtest/gtest.h>

namespace display {
namespace {

using namespace platform::vga;

using platform::EmuTime;

class DisplayTest : public ::testing::Test {
protected:
	// Fills every byte of all four planes with a pattern.
	void Dirty()
	{
		// With the planes unchained and all four enabled in the map mask, one store reaches the
		// same offset in every plane.
		display_.SetUnchained200();
		display_.SetMapMask(0x0F);
		// The counter is 32 bits wide because a 16-bit one would wrap to 0 and never reach 10000h.
		for (std::uint32_t offset = 0; offset < 0x10000; ++offset) {
			pc_.VideoStore8(static_cast<std::uint16_t>(offset), 0xA5);
		}
	}

	bool PlanesZero(std::uint32_t from, std::uint32_t to)
	{
		for (int plane = 0; plane < 4; ++plane) {
			for (std::uint32_t offset = from; offset < to; ++offset) {
				if (pc_.vga().Plane(plane, static_cast<std::uint16_t>(offset)) != 0) {
					return false;
				}
			}
		}
		return true;
	}

	void WaitFrames(int frames)
	{
		for (int i = 0; i < frames; ++i) {
			display_.WaitRetraceEnd();
		}
	}

	platform::Pc pc_;
	// Built from pc_, so it must stay declared after it.
	Display display_{pc_};
};

TEST_F(DisplayTest, SetMode360x480ClearsItsPageAndShows360x480At60Hz)
{
	pc_.BiosSetMode(0x13);
	Dirty();
	display_.SetMode360x480();
	// 360 x 480 pixels over four planes are 43,200 bytes in each, offsets 0 to 43199.
	EXPECT_TRUE(PlanesZero(0, 43200));
	// Behind the page memory keeps what it held (43201 is not a mode 13h
	// address the BIOS cleared).
	EXPECT_EQ(pc_.vga().Plane(1, 43201), 0xA5);
	// Lets the new mode settle and starts the clock at the end of a retrace, so the 60 waits below
	// span whole frames.
	WaitFrames(2);
	const EmuTime first = pc_.Now();
	WaitFrames(60);
	EXPECT_NEAR(60.0 / platform::ToSeconds(pc_.Now() - first), 59.98, 0.01);
	EXPECT_EQ(pc_.vga().LastFrame().width, 360);
	EXPECT_EQ(pc_.vga().LastFrame().height, 480);
}

TEST_F(DisplayTest, ClearPlanesZeroesTheWholeWindow)
{
	pc_.BiosSetMode(0x13);
	Dirty();
	display_.ClearPlanes();
	EXPECT_TRUE(PlanesZero(0, 0x10000));
}

TEST_F(DisplayTest, UnchainedModesKeepMode13Timing)
{
	struct Case {
		bool four_hundred;
		int height;
		// The low five bits hold the scan lines per row less one: 40h shows each of 400 rows once,
		// 41h each of 200 rows twice. Both fill the same 400 lines, which is why the timing stays
		// equal.
		std::uint8_t scan_line;
	};
	for (const Case c : {Case{true, 400, 0x40}, Case{false, 200, 0x41}}) {
		// A fresh machine for each case, so that no register value carries over from the other.
		platform::Pc pc;
		Display display(pc);
		pc.BiosSetMode(0x13);
		if (c.four_hundred) {
			display.SetUnchained400();
		} else {
			display.SetUnchained200();
		}
		EXPECT_EQ(display.ReadCrtc(CrtcMaximumScanLine), c.scan_line);
		for (int i = 0; i < 3; ++i) {
			display.WaitRetraceEnd();
		}
		const EmuTime first = pc.Now();
		for (int i = 0; i < 70; ++i) {
			display.WaitRetraceEnd();
		}
		EXPECT_NEAR(70.0 / platform::ToSeconds(pc.Now() - first), 70.09, 0.01);
		EXPECT_EQ(pc.vga().LastFrame().width, 320);
		EXPECT_EQ(pc.vga().LastFrame().height, c.height);
	}
}

TEST_F(DisplayTest, RetraceWaitsReturnAtTheEdgesOfTheRetrace)
{
	pc_.BiosSetMode(0x13);
	display_.WaitRetraceStart();
	EXPECT_TRUE(pc_.In8(InputStatus1Port) & VerticalRetraceBit);
	// Called during the retrace, WaitRetraceEnd returns within it.
	const EmuTime start = pc_.Now();
	display_.WaitRetraceEnd();
	EXPECT_FALSE(pc_.In8(InputStatus1Port) & VerticalRetraceBit);
	// The bound is a tenth of a millisecond, far below a frame of about 14.3 ms, so a wait that
	// ran on to the next retrace would fail.
	EXPECT_LT(pc_.Now() - start, platform::PicosPerMilli / 10);
	// Called during the display, it takes at most a frame and the retrace.
	const EmuTime display_start = pc_.Now();
	// The previous wait ended just after a retrace, so this one takes nearly a full frame: about
	// 14.27 ms, between the bounds of 13.89 and 14.29.
	display_.WaitRetraceEnd();
	EXPECT_LT(pc_.Now() - display_start, platform::FromSeconds(1.0 / 70.0));
	EXPECT_GT(pc_.Now() - display_start, platform::FromSeconds(1.0 / 72.0));
}

TEST_F(DisplayTest, DisplayStartShowsFromTheNextFrame)
{
	pc_.BiosSetMode(0x13);
	display_.SetUnchained400();
	display_.WaitRetraceEnd();
	display_.SetDisplayStart(32000);
	// The address was written after a retrace had ended, so the frame completed by this wait still
	// shows the old start; the next one shows 32000.
	display_.WaitRetraceEnd();
	EXPECT_EQ(pc_.vga().LastFrame().start_address, 0);
	display_.WaitRetraceEnd();
	EXPECT_EQ(pc_.vga().LastFrame().start_address, 32000);
}

TEST_F(DisplayTest, DacEntriesKeepTheirOwnIndexes)
{
	// The indexes are out of order and far apart, so entries loaded as one consecutive run would
	// miss entry 5.
	const DacEntry entries[] = {{200, 1, 2, 3}, {5, 63, 64, 65}};
	display_.LoadDacEntries(entries);
	EXPECT_EQ(pc_.vga().DacEntry(200)[2], 3);
	EXPECT_EQ(pc_.vga().DacEntry(5)[0], 63);
	EXPECT_EQ(pc_.vga().DacEntry(5)[1], 0); // 64 keeps its low six bits
	EXPECT_EQ(pc_.vga().DacEntry(5)[2], 1);
}

TEST_F(DisplayTest, DacDataAdvancesTheWriteIndexEveryThirdComponent)
{
	display_.SetDacWriteIndex(254);
	// The index is set once: 1, 2, 3 fill entry 254, then 4, 5, 6 land in 255 without another
	// index write.
	for (const int component : {1, 2, 3, 4, 5, 6}) {
		display_.WriteDacData(static_cast<std::uint8_t>(component));
	}
	EXPECT_EQ(pc_.vga().DacEntry(254)[2], 3);
	EXPECT_EQ(pc_.vga().DacEntry(255)[0], 4);
	EXPECT_EQ(pc_.vga().DacEntry(255)[2], 6);
}

} // namespace
} // namespace display
