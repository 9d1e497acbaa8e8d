// A fixture module played through the emulated card: its notes sound at
// the rows' times and at the periods' pitches.

#include "tests/gf1/gf1_card.h"
#include "tests/music/player_rig.h"
#include "tests/support/note_onsets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace music_test {
namespace {

// One cycle of a sine in 32 bytes, looped: the tone is the playback rate / 32.
FixtureSample SineLoop()
{
	std::vector<std::int8_t> cycle;
	for (int i = 0; i < 32; ++i) {
		cycle.push_back(static_cast<std::int8_t>(std::lround(100 * std::sin(2 * std::numbers::pi * i / 32))));
	}
	FixtureSample s = WithData(cycle);
	s.loop_start = 0;
	s.loop_length = 16;
	return s;
}

TEST(Playback, NotesAtTheirTimesAndPitches)
{
	struct Note {
		int row;
		int period;
	};
	const Note notes[] = {{0, 428}, {8, 214}, {16, 320}, {24, 856}};
	FixtureModule m;
	m.Sample(1, SineLoop());
	for (const Note n : notes) {
		m.Put(0, n.row, 0, Cell{1, n.period});
		m.Put(0, n.row + 4, 0, Cell{0, 0, 0xC, 0}); // silence before the next note
	}
	PlayerRig rig(m);
	gf1_test::Capture capture;
	rig.Load();
	rig.pc().gf1().SetAudioSink(&capture);
	rig.pc().gf1().FlushAudio();
	capture.Clear();
	const platform::EmuTime start = rig.pc().Now();
	rig.player.PlayerStart();
	rig.pc().AdvanceBy(4 * platform::PicosPerSecond);
	rig.pc().gf1().FlushAudio();

	const double rate = rig.pc().gf1().OutputRateHz();
	const std::vector<int> left = capture.Left();
	const std::vector<double> onsets = test_support::NoteOnsets(left);
	ASSERT_EQ(onsets.size(), std::size(notes));
	const double interrupt = 1193.0 / 1193182.0;
	for (std::size_t i = 0; i < std::size(notes); ++i) {
		SCOPED_TRACE(notes[i].period);
		// The row's tick at interrupt 21 + 120 per row, the voice started 5 later.
		const double expected = (26 + 120.0 * notes[i].row) * interrupt;
		const double at = onsets[i] / rate - platform::ToSeconds(start);
		EXPECT_NEAR(at, expected, 0.003);
		// 0.2 s of the held note: the card steps FreqTable[period] / 2 (its
		// bit 0 unused) / 512 bytes a frame.
		const auto from = static_cast<std::ptrdiff_t>(onsets[i] + 0.05 * rate);
		const std::vector<int> held(left.begin() + from, left.begin() + from + static_cast<std::ptrdiff_t>(0.2 * rate));
		const double expected_hz = rate * (rig.player.freqTable(notes[i].period) >> 1) / 512.0 / 32.0;
		EXPECT_NEAR(test_support::ZeroCrossingFrequency(held, rate), expected_hz, expected_hz * 0.002);
		// Within a percent of the Amiga's pitch for the period.
		const double amiga_hz = 3579364.0 / notes[i].period / 32.0;
		EXPECT_NEAR(expected_hz, amiga_hz, amiga_hz * 0.01);
	}
}

} // namespace
} // namespace music_test
