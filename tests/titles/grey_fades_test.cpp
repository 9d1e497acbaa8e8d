#include "titles/title_screens.h"

#include "tests/support/logging_machine.h"
#include "tests/titles/title_fixture.h"

#include <array>
#include <memory>
#include <vector>

namespace titles {
namespace {

class GreyFadeTest : public TitleTest {
protected:
	void SetUp() override
	{
		display_.SetMode360x480();
		// Colour 14 at (0, 0), colour 15 at (1, 0).
		titles_.CursorY = 0;
		titles_.CursorX = 0;
		titles_.PutPixel360(14);
		titles_.CursorX = 1;
		titles_.PutPixel360(15);
		recorder_.vga = &pc_.vga();
		pc_.vga().SetFrameSink(&recorder_);
		titles_.BuildGreyTable();
	}

	FrameRecorder recorder_;
};

TEST_F(GreyFadeTest, GreyTableRampsFifteenLevelsAndEndsBlack)
{
	const std::array<std::uint8_t, 16> levels = {0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 33, 36, 39, 42, 0};
	EXPECT_EQ(titles_.GreyTable, levels);
}

TEST_F(GreyFadeTest, FadesStepOnceAFrameFromBlackToTheLevelsAndBack)
{
	titles_.FadeIn();
	titles_.FadeOut();
	// A step is written just after a retrace starts and shows in the frame
	// that retrace ends; one more retrace shows the last step.
	display_.WaitRetraceStart();
	const std::vector<ShownFrame>& frames = recorder_.frames;
	ASSERT_EQ(frames.size(), 1u + 61 + 60);
	std::vector<int> steps;
	for (int s = 0; s <= 60; ++s) {
		steps.push_back(s);
	}
	for (int s = 60; s >= 1; --s) {
		steps.push_back(s);
	}
	for (std::size_t f = 1; f < frames.size(); ++f) {
		const ShownFrame& frame = frames[f];
		const int step = steps[f - 1];
		ASSERT_EQ(frame.number, frames[f - 1].number + 1) << "one step a frame";
		for (int i = 0; i < 16; ++i) {
			const int level = i < 15 ? 3 * i * step / 60 : 0;
			ASSERT_EQ(frame.dac[i],
			          (std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(level), static_cast<std::uint8_t>(level),
			                                       static_cast<std::uint8_t>(level)}))
			    << "frame " << f << " entry " << i;
		}
		// The picture: colour 15 is black at every step.
		EXPECT_EQ(frame.pixels[1], (Rgb{0, 0, 0})) << f;
	}
	// The brightest entry at sample steps of the fade-in.
	struct Sample {
		int step;
		std::uint8_t level;
	};
	for (const Sample s : {Sample{1, 0}, Sample{2, 1}, Sample{10, 7}, Sample{30, 21}, Sample{59, 41}, Sample{60, 42}}) {
		EXPECT_EQ(frames[1 + s.step].dac[14][0], s.level) << s.step;
	}
	// At full level colour 14 shows as grey 42 of 63.
	EXPECT_EQ(frames[61].pixels[0][0], frames[61].pixels[0][2]);
	EXPECT_NEAR(frames[61].pixels[0][0], 42 * 255 / 63, 2);
	// Faded out: every entry black again.
	EXPECT_EQ(frames.back().dac, (std::array<Rgb, 16>{}));
	EXPECT_EQ(frames.back().pixels[0], (Rgb{0, 0, 0}));
}

TEST_F(GreyFadeTest, HoldIsOneBiosWaitOfThirtyTimes65536Microseconds)
{
	const platform::EmuTime start = pc_.Now();
	pc_.DisableInterrupts();
	titles_.HoldScreen();
	EXPECT_EQ(pc_.Now() - start, platform::FromSeconds(1.96608));
	// The BIOS wait runs with interrupts on, so the music's timer is taken.
	EXPECT_TRUE(pc_.InterruptsEnabled());
}

TEST(GreyFadeTraffic, EachStepSetsIndexZeroAndWrites48ComponentsAsARetraceStarts)
{
	platform::Pc pc;
	test_support::LoggingMachine machine(pc);
	display::Display display(machine);
	auto shared = std::make_unique<shared::SharedData>();
	TitleScreens titles(machine, display, *shared);
	display.SetMode360x480();
	titles.BuildGreyTable();
	FrameRecorder frames;
	frames.vga = &pc.vga();
	pc.vga().SetFrameSink(&frames);
	machine.log.clear();
	titles.FadeIn();
	titles.FadeOut();
	// 121 steps of one index write and 16 entries of three components, and
	// nothing else on the ports but the status polls.
	ASSERT_EQ(machine.log.size(), 121u * 49);
	ASSERT_EQ(frames.frames.size(), 121u);
	for (std::size_t step = 0; step < 121; ++step) {
		const test_support::PortAccess* writes = &machine.log[step * 49];
		EXPECT_EQ(writes[0].port, 0x3C8);
		EXPECT_EQ(writes[0].value, 0);
		for (int i = 1; i < 49; ++i) {
			ASSERT_EQ(writes[i].port, 0x3C9) << step;
			ASSERT_EQ(writes[i].time, writes[0].time);
		}
		// Written as a retrace starts, within the bus cycles of the status
		// reads that saw it, so each step shows in the next frame.
		EXPECT_GE(writes[0].time, frames.frames[step].time) << step;
		EXPECT_LT(writes[0].time - frames.frames[step].time, platform::FromSeconds(2e-6)) << step;
	}
}

} // namespace
} // namespace titles
