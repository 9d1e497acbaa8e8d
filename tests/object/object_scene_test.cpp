/*
 * Runs the object scene on an emulated PC and checks it from outside: the frames the VGA forms,
 * the palette at each of them and the exact port traffic of the closing fade. The fixture first
 * leaves the display as the preceding scene would; only then is a FrameRecorder attached, so the
 * setup adds no frames. A PortRecorder covers just the scene's run. The second test drives the
 * fade steps alone, without pictures or retrace waits.
 */
#include "object/object_scene.h"

#include "display/display.h"
#include "platform/pc.h"
#include "platform/vga/vga_render.h"
#include "tests/support/port_recorder.h"
#include "tests/support/test_pc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace object {
namespace {

// What one formed frame showed.
struct Shown {
	platform::EmuTime time;
	std::uint16_t start;
	int width;
	int height;
	// Enough to tell pictures apart without keeping 192,000 bytes for each of the frames.
	std::size_t picture; // hash of its RGB picture
	std::array<std::uint8_t, 3> colour0;
};

// Reads colour 0 from the live DAC inside the callback, so each record holds the palette as it
// stood when that frame was formed.
struct FrameRecorder : platform::FrameSink {
	explicit FrameRecorder(platform::Pc& machine) : pc(machine) {}
	void OnFrame(const platform::Frame& frame) override
	{
		const std::string_view rgb(reinterpret_cast<const char*>(frame.rgb.data()), frame.rgb.size());
		const std::uint8_t* dac = pc.vga().DacEntry(0);
		frames.push_back({frame.time,
		                  frame.start_address,
		                  frame.width,
		                  frame.height,
		                  std::hash<std::string_view>{}(rgb),
		                  {dac[0], dac[1], dac[2]}});
	}
	platform::Pc& pc;
	std::vector<Shown> frames;
};

class ObjectSceneTest : public ::testing::Test {
protected:
	// Enters as the picture reveal leaves the display: unchained 320x400,
	// display start 0, a full palette, every byte of the planes dirty.
	void EnterAsTheRevealLeaves()
	{
		pc_.BiosSetMode(0x13);
		display_.SetUnchained400();
		std::array<std::uint8_t, 768> palette{};
		for (std::size_t i = 0; i < palette.size(); ++i) {
			// Values run from 1 to 62, so a 0 or a 63 found later in the DAC must have come from
			// the scene.
			palette[i] = static_cast<std::uint8_t>(1 + i % 62);
		}
		display_.BiosLoadPalette(0, 256, palette.data());
		// The counter is wider than the 16-bit offset because it has to reach 0x10000 to end the
		// loop.
		for (std::uint32_t offset = 0; offset < 0x10000; ++offset) {
			pc_.VideoStore8(static_cast<std::uint16_t>(offset), 0xA5);
		}
		display_.SetDisplayStart(0);
	}

	// Members are built in this order, and the display and the scene both take the machine, so it
	// has to come first.
	platform::Pc pc_{test_support::TestPcConfig()};
	display::Display display_{pc_};
	ObjectScene scene_{pc_, display_};
};

TEST_F(ObjectSceneTest, ShowsTwoHundredFortyPicturesThenFadesToWhite)
{
	EnterAsTheRevealLeaves();
	FrameRecorder recorder(pc_);
	pc_.vga().SetFrameSink(&recorder);
	std::vector<platform::PortAccess> ports;
	{
		// The inner block ends the recording with the scene, which keeps the extra retrace wait
		// below out of the ports compared with the fade.
		platform::PortRecorder port_recorder(pc_);
		scene_.RunObjectScene();
		ports = port_recorder.To(0x3C0, 0x3DF); // the VGA's, not the timer interrupt's
	}
	const std::size_t during_scene = recorder.frames.size();
	display_.WaitRetraceStart(); // forms the frame after the last fade step
	// The recorder is a local and dies before the fixture's machine, so it is detached here.
	pc_.vga().SetFrameSink(nullptr);

	EXPECT_EQ(scene_.FrameCount, 241);
	EXPECT_EQ(scene_.FrontPage, 16000);
	EXPECT_EQ(scene_.BackPage, 0);
	// CRTC registers 0x0C and 0x0D are the high and low bytes of the display start. Page 0 is
	// therefore on show at the end, although FrontPage holds 16000. A page takes 320 * 200 / 4 =
	// 16000 offsets, as four pixels share each one.
	EXPECT_EQ(pc_.vga().registers().cr[0x0C], 0);
	EXPECT_EQ(pc_.vga().registers().cr[0x0D], 0);
	for (const display::DacEntry& entry : scene_.ObjectPalette) {
		EXPECT_EQ(entry.red, 63);
		EXPECT_EQ(entry.green, 63);
		EXPECT_EQ(entry.blue, 63);
	}

	// Blank page 0 first, then 240 pictures flipping between the pages, the
	// last of them on page 0 through the fade.
	const std::vector<Shown>& frames = recorder.frames;
	ASSERT_GE(frames.size(), 2u);
	const std::string black(320 * 200 * 3, '\0');
	EXPECT_EQ(frames[0].picture, std::hash<std::string_view>{}(black));
	// The number of blank frames is not fixed, so the first picture is found as the first frame
	// that differs from the blank one.
	std::size_t first = 0;
	while (first < frames.size() && frames[first].picture == frames[0].picture) {
		++first;
	}
	// The 240th picture is also the first fade frame, so six more fade frames and the one formed
	// after the scene make 247.
	ASSERT_GE(frames.size(), first + 240 + 7);
	std::set<std::size_t> pictures;
	for (std::size_t i = first; i < first + 240; ++i) {
		EXPECT_EQ(frames[i].start, (i - first) % 2 == 0 ? 16000 : 0) << i;
		EXPECT_EQ(frames[i].width, 320);
		EXPECT_EQ(frames[i].height, 200);
		EXPECT_EQ(frames[i].colour0, (std::array<std::uint8_t, 3>{0, 0, 0}));
		pictures.insert(frames[i].picture);
	}
	// A set drops duplicates, so 240 entries mean that no picture was shown twice.
	EXPECT_EQ(pictures.size(), 240u);
	ASSERT_GE(first, 1u);
	for (std::size_t i = 0; i < first; ++i) {
		EXPECT_EQ(frames[i].start, 0) << i;
	}
	// 240 pictures have 239 intervals between them; the rate is that of the VGA's 70 Hz modes, one
	// picture per refresh.
	EXPECT_NEAR(239 / platform::ToSeconds(frames[first + 239].time - frames[first].time), 70.09, 0.01);

	// The fade: one frame per group of ten steps, each step sending the
	// value from before its raise, and the scene returns after the seventh.
	const std::array<std::uint8_t, 7> fade_colour0 = {0, 9, 19, 29, 39, 49, 59};
	ASSERT_EQ(during_scene, first + 239 + fade_colour0.size());
	// Frame g is formed after 10 * g steps, and step n sends n - 1 for a component that began at
	// 0: frame 1 shows 9, frame 6 shows 59. Step 70 would send 69, held at 63, which only the
	// extra frame shows.
	for (std::size_t g = 0; g < fade_colour0.size(); ++g) {
		const Shown& shown = frames[first + 239 + g];
		EXPECT_EQ(shown.start, 0);
		EXPECT_EQ(shown.colour0[0], fade_colour0[g]) << g;
	}
	EXPECT_EQ(frames.back().colour0, (std::array<std::uint8_t, 3>{63, 63, 63}));

	// Behind the last run's drawing: seven groups of one retrace wait and
	// ten steps, each step sending every component as it was before.
	const auto last_draw = std::find_if(ports.rbegin(), ports.rend(), [](const platform::PortAccess& a) {
		return a.port == 0x3C4 && a.op == platform::PortOp::Write;
	});
	ASSERT_NE(last_draw, ports.rend());
	std::vector<platform::PortTraffic> fade;
	// base() of the reverse iterator is the element after the last sequencer write, so the copy
	// begins with the first access behind it.
	for (auto it = last_draw.base(); it != ports.end(); ++it) {
		// A poll is compared by the value it waits for, since it has no written value to match.
		const bool poll = it->op == platform::PortOp::Poll;
		fade.push_back({it->port, it->width, it->op, poll ? std::uint16_t{it->expected} : it->value});
	}
	// Each record is a DAC index and its red, green and blue. The order counts, as the traffic is
	// compared in sequence: index 0 is sent last.
	const std::array<std::array<std::uint8_t, 4>, 8> start = {{{32, 7, 0, 0},
	                                                           {64, 14, 0, 0},
	                                                           {96, 21, 0, 0},
	                                                           {128, 28, 0, 0},
	                                                           {160, 35, 0, 0},
	                                                           {192, 42, 0, 0},
	                                                           {224, 49, 0, 0},
	                                                           {0, 0, 0, 0}}};
	std::vector<platform::PortTraffic> expected;
	for (int step = 1; step <= 70; ++step) {
		// True at steps 1, 11, 21 and so on to 61, which gives the seven waits. Bit 3 of port
		// 0x3DA is the vertical retrace, awaited first set, then clear.
		if (step % 10 == 1) {
			expected.push_back({0x3DA, 8, platform::PortOp::Poll, 0x08});
			expected.push_back({0x3DA, 8, platform::PortOp::Poll, 0x00});
		}
		for (const auto& record : start) {
			// One index write serves three data writes, because the DAC moves through red, green
			// and blue by itself.
			expected.push_back(platform::Write(0x3C8, record[0]));
			for (int c = 1; c <= 3; ++c) {
				expected.push_back(
				    platform::Write(0x3C9, static_cast<std::uint16_t>(std::min(record[c] + step - 1, 63))));
			}
		}
	}
	EXPECT_EQ(fade, expected);
}

TEST_F(ObjectSceneTest, FadeStepsSendTheValueBeforeTheirRaise)
{
	display_.LoadDacEntries(scene_.ObjectPalette);
	const auto dac = [this](int index) {
		const std::uint8_t* rgb = pc_.vga().DacEntry(index);
		return std::array<int, 3>{rgb[0], rgb[1], rgb[2]};
	};
	for (int step = 1; step <= 70; ++step) {
		// A component at 0 needs 63 raises, so step 63 still returns true and step 64, with
		// everything at 63, returns false.
		EXPECT_EQ(scene_.FadeToWhiteStep(), step < 64) << step;
		if (step == 1) {
			EXPECT_EQ(dac(0), (std::array<int, 3>{0, 0, 0}));
			EXPECT_EQ(dac(224), (std::array<int, 3>{49, 0, 0}));
		}
		if (step == 2) {
			EXPECT_EQ(dac(0), (std::array<int, 3>{1, 1, 1}));
		}
		// Red began at 49 and reaches 49 + 14 = 63 here, while green and blue are at 14; from now
		// on red stays at the limit.
		if (step == 15) {
			EXPECT_EQ(dac(224), (std::array<int, 3>{63, 14, 14}));
		}
		if (step == 63) {
			EXPECT_EQ(dac(0), (std::array<int, 3>{62, 62, 62}));
		}
		// Step 64 is the first to send 63 for every component, and the steps up to 70 must leave
		// it so.
		if (step >= 64) {
			for (const display::DacEntry& entry : scene_.ObjectPalette) {
				EXPECT_EQ(dac(entry.index), (std::array<int, 3>{63, 63, 63})) << step;
			}
		}
	}
}

} // namespace
} // namespace object
