#include "driver/show.h"

#include "platform/pc.h"
#include "tests/titles/title_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace titles {
namespace {

using platform::EmuTime;
using platform::FromSeconds;
using platform::ToSeconds;

// The brightest grey entry (level 42) at fade step s.
int Level(int step)
{
	return 42 * step / 60;
}

struct ModeSets : platform::MachineObserver {
	std::vector<std::pair<EmuTime, std::uint8_t>> modes;
	void OnModeSet(EmuTime t, std::uint8_t mode) override { modes.emplace_back(t, mode); }
};

// One title run read off the frames it showed.
struct TitleRun {
	int screens = 0;
	std::vector<double> holds;    // from the full fade-in to the first fade-out step, seconds
	double frames_per_second = 0; // over the whole run
	double seconds = 0;           // from its mode set to the next
};

// Reads a run from the frames between two mode sets: a fade-out of 60
// steps, then per screen a fade-in of 61 steps, the hold at full level and
// the next fade-out, until only black frames are left. Fails the test where
// a frame breaks that pattern.
TitleRun ReadRun(const std::vector<ShownFrame>& all, EmuTime from, EmuTime to)
{
	std::vector<ShownFrame> frames;
	for (const ShownFrame& frame : all) {
		// Frames before the first fade step still show the BIOS palette.
		const bool grey = frame.dac[14][0] == frame.dac[14][1] && frame.dac[14][1] == frame.dac[14][2];
		if (frame.time > from && frame.time < to && frame.width == 360 && (grey || !frames.empty())) {
			frames.push_back(frame);
		}
	}
	TitleRun run;
	if (frames.size() < 60) {
		ADD_FAILURE() << "only " << frames.size() << " grey frames";
		return run;
	}
	auto level = [&frames](std::size_t f) { return f < frames.size() ? frames[f].dac[14][0] : -1; };
	std::size_t f = 0;
	for (;;) {
		for (int step = 60; step >= 1; --step, ++f) {
			// The last step of the run's final fade-out is written just
			// before the next mode set, so no frame of this mode shows it.
			if (level(f) == -1 && step == 1) {
				break;
			}
			if (level(f) != Level(step)) {
				ADD_FAILURE() << "fade-out step " << step << " at frame " << f << " shows " << level(f);
				return run;
			}
		}
		std::size_t black = f;
		while (level(black) == 0) {
			++black;
		}
		if (black >= frames.size()) {
			break;
		}
		for (int step = 0; step <= 60; ++step, ++f) {
			if (level(f) != Level(step)) {
				ADD_FAILURE() << "fade-in step " << step << " at frame " << f << " shows " << level(f);
				return run;
			}
		}
		const std::size_t full = f - 1;
		while (level(f) == 42) {
			++f;
		}
		// The last frame at full level is the next fade-out's first step.
		--f;
		run.holds.push_back(ToSeconds(frames[f].time - frames[full].time));
		++run.screens;
	}
	run.seconds = ToSeconds(to - from);
	for (std::size_t i = 1; i < frames.size(); ++i) {
		EXPECT_EQ(frames[i].number, frames[i - 1].number + 1) << "a frame is missing";
		for (const Rgb& entry : frames[i].dac) {
			EXPECT_TRUE(entry[0] == entry[1] && entry[1] == entry[2]) << "not grey";
		}
		EXPECT_EQ(frames[i].dac[15], (Rgb{0, 0, 0}));
	}
	run.frames_per_second =
	    static_cast<double>(frames.size() - 1) / ToSeconds(frames.back().time - frames.front().time);
	return run;
}

// The whole show with the real data, read frame by frame: the two title runs,
// their screens and their timing. Only the DAC is read, so the test does not
// depend on the font's pixels.
TEST(TitleRun, OpeningAndClosingRunsFadeHoldAndFadeEachScreen)
{
	platform::Pc pc(platform::PcConfig{.current_directory = QOLM_DATA_DIR});
	driver::Show show(pc);
	FrameRecorder frames;
	frames.vga = &pc.vga();
	pc.vga().SetFrameSink(&frames);
	ModeSets mode_sets;
	pc.SetObserver(&mode_sets);
	pc.keyboard().ScheduleKey(0, FromSeconds(0.1), *platform::KeyStrokeForCharacter('n'));
	// ESC held from then on ends the leaflet at its first pass.
	pc.keyboard().ScheduleKey(FromSeconds(0.2), FromSeconds(3600), platform::KeyStroke{platform::scan::Escape});
	try {
		show.Run();
	} catch (const platform::ProgramExit&) {
	}
	// The title runs begin at the first and the last mode 13h set; the
	// opening run ends at the next mode set, the closing one at text mode.
	std::vector<EmuTime> graphics;
	for (const auto& [t, mode] : mode_sets.modes) {
		if (mode == 0x13) {
			graphics.push_back(t);
		}
	}
	ASSERT_GE(graphics.size(), 2u);
	const EmuTime end = mode_sets.modes.back().first;
	struct Expected {
		const char* name;
		EmuTime from;
		EmuTime to;
		int screens;
	};
	for (const Expected& e :
	     {Expected{"opening", graphics.front(), graphics[1], 3}, Expected{"closing", graphics.back(), end, 8}}) {
		const TitleRun run = ReadRun(frames.frames, e.from, e.to);
		EXPECT_EQ(run.screens, e.screens) << e.name;
		EXPECT_NEAR(run.frames_per_second, 59.98, 0.01) << e.name;
		for (const double hold : run.holds) {
			// The hold is 1.966 s; the fade-out begins at the next retrace.
			EXPECT_GT(hold, 1.96608) << e.name;
			EXPECT_LE(hold, 1.96608 + 1 / 59.98) << e.name;
		}
		// Per screen: fade-out 60 steps from the first retrace after the
		// previous step, fade-in 61, the hold; then the final fade-out.
		const double frame = 1 / 59.98;
		EXPECT_GT(run.seconds, e.screens * (120 * frame + 1.96608) + 59 * frame) << e.name;
		EXPECT_LT(run.seconds, e.screens * (121 * frame + 1.96608) + 60 * frame) << e.name;
	}
}

} // namespace
} // namespace titles
