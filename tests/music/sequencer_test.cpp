// The tick and row sequencer: interrupt scheduling, the hand-on to the
// system timer, orders, restarts, breaks and the cell steps.

#include "music/player_tables.h"
#include "tests/gf1/gf1_card.h"
#include "tests/music/player_rig.h"

#include <gtest/gtest.h>

#include <set>

namespace music_test {
namespace {

// Runs interrupts until the player has read `rows` more rows.
void RunRows(PlayerRig& rig, int rows)
{
	const std::uint64_t target = rig.player.position().rowsPlayed + static_cast<std::uint64_t>(rows);
	while (rig.player.position().rowsPlayed < target) {
		rig.RunInterrupt();
	}
}

TEST(Sequencer, FirstTickAtThe21stInterruptThenEvery20WithTheCardAt4And5)
{
	FixtureModule m;
	m.Sample(1, Plain(1000)).Put(0, 0, 0, Cell{1, 428});
	PlayerRig rig(m);
	rig.Start();
	std::set<int> with_card_traffic;
	for (int i = 1; i <= 190; ++i) {
		if (!rig.NextInterruptWrites().empty()) {
			with_card_traffic.insert(i);
		}
		if (i == 20) {
			EXPECT_EQ(rig.player.position().rowsPlayed, 0u);
		}
		if (i == 21 || i == 140) {
			EXPECT_EQ(rig.player.position().rowsPlayed, 1u) << i;
		}
		if (i == 141) {
			EXPECT_EQ(rig.player.position().rowsPlayed, 2u); // speed 6: a row is 120 interrupts
		}
	}
	// The note's ramp to silence at 25, and a voice update 5 interrupts after every tick.
	const std::set<int> expected = {25, 26, 46, 66, 86, 106, 126, 146, 166, 186};
	EXPECT_EQ(with_card_traffic, expected);
}

TEST(Sequencer, EveryFiftyFifthInterruptGoesOnToTheSystemTimer)
{
	FixtureModule m;
	PlayerRig rig(m);
	rig.Start();
	const std::uint32_t before = rig.pc().BiosTicks();
	rig.RunInterrupts(54);
	EXPECT_EQ(rig.pc().BiosTicks(), before);
	rig.RunInterrupt();
	EXPECT_EQ(rig.pc().BiosTicks(), before + 1);
	rig.RunInterrupts(550);
	EXPECT_EQ(rig.pc().BiosTicks(), before + 11);
	// The system clock keeps its 18.2 ticks a second.
	const platform::EmuTime start = rig.pc().Now();
	const std::uint32_t ticks = rig.pc().BiosTicks();
	rig.pc().AdvanceBy(10 * platform::PicosPerSecond);
	EXPECT_NEAR(rig.pc().BiosTicks() - ticks, 182, 1);
	EXPECT_GE(rig.pc().Now(), start);
}

// Each pattern breaks after its first row, so the orders go by a row each.
FixtureModule BreakingSong(std::uint8_t length, std::uint8_t restart)
{
	FixtureModule m;
	std::vector<std::uint8_t> orders;
	for (std::uint8_t o = 0; o < length; ++o) {
		orders.push_back(static_cast<std::uint8_t>(length - 1 - o)); // patterns in reverse order
	}
	m.Song(length, restart, orders);
	for (int p = 0; p < length; ++p) {
		m.Put(p, 0, 0, Cell{0, 0, 0xD, 0x00});
	}
	return m;
}

TEST(Sequencer, OrdersAndTheRestartPosition)
{
	struct Case {
		std::uint8_t restart;
		std::vector<int> orders; // order positions played, one row each
	};
	for (const Case& c : {Case{1, {0, 1, 2, 1, 2, 1}}, Case{0, {0, 1, 2, 0, 1, 2}}, Case{119, {0, 1, 2, 119, 119}},
	                      Case{120, {0, 1, 2, 0, 1, 2}}, Case{127, {0, 1, 2, 0, 1}}}) {
		SCOPED_TRACE(int{c.restart});
		PlayerRig rig(BreakingSong(3, c.restart));
		rig.Start();
		std::vector<int> played;
		for (std::size_t i = 0; i < c.orders.size(); ++i) {
			RunRows(rig, 1);
			played.push_back(rig.player.position().orderPosition);
			EXPECT_EQ(rig.player.position().pattern, rig.player.order(rig.player.position().orderPosition));
			EXPECT_EQ(rig.player.position().row, 0);
		}
		EXPECT_EQ(played, c.orders);
	}
}

TEST(Sequencer, RowsOfAPatternAndABreakIntoARow)
{
	FixtureModule m;
	m.Song(2, 0, {0, 1}).Sample(1, Plain(100)).Sample(2, Plain(100));
	m.Put(0, 2, 1, Cell{0, 0, 0xD, 0x16}); // break to row 16 of the next pattern
	m.Put(1, 15, 0, Cell{2, 0, 0, 0});
	m.Put(1, 16, 0, Cell{1, 0, 0xC, 0x21});
	PlayerRig rig(m);
	rig.Start();
	for (int row = 0; row < 3; ++row) {
		RunRows(rig, 1);
		EXPECT_EQ(rig.player.position().orderPosition, 0);
		EXPECT_EQ(rig.player.position().row, row);
	}
	RunRows(rig, 1);
	EXPECT_EQ(rig.player.position().orderPosition, 1);
	EXPECT_EQ(rig.player.position().row, 16);
	EXPECT_EQ(rig.player.channel(0).sample, 1);
	EXPECT_EQ(rig.player.channel(0).effect, 0xC);
	EXPECT_EQ(rig.player.channel(0).param, 0x21);
	for (int row = 17; row < 64; ++row) {
		RunRows(rig, 1);
		EXPECT_EQ(rig.player.position().row, row);
	}
	RunRows(rig, 1);
	EXPECT_EQ(rig.player.position().orderPosition, 0);
	EXPECT_EQ(rig.player.position().row, 0);
}

// D5F names row 65, past the 64 rows: the next pattern starts at its first
// row instead, so no cell is read from behind the pattern.
TEST(Sequencer, ABreakPastTheLastRowStartsTheNextPatternAtRow0)
{
	FixtureModule m;
	m.Song(2, 0, {0, 1}).Sample(1, Plain(100));
	m.Put(0, 0, 0, Cell{1, 428, 0xD, 0x5F});
	m.Put(1, 0, 0, Cell{0, 0, 0xC, 0x20});
	PlayerRig rig(m);
	rig.Start();
	RunRows(rig, 2);
	EXPECT_EQ(rig.player.position().orderPosition, 1);
	EXPECT_EQ(rig.player.position().row, 0);
	EXPECT_EQ(rig.player.channel(0).effect, 0xC);
	EXPECT_EQ(rig.player.channel(0).param, 0x20);
	RunRows(rig, 64);
	EXPECT_EQ(rig.player.position().orderPosition, 0);
	EXPECT_EQ(rig.player.position().row, 0);
}

// What one cell does to its channel record, row by row.
TEST(Sequencer, CellSteps)
{
	FixtureModule m;
	FixtureSample tuned = Plain(500, 40);
	tuned.finetune = 8;
	FixtureSample looped = Plain(500, 80);
	looped.loop_start = 50;   // 100 bytes
	looped.loop_length = 100; // 200 bytes
	m.Sample(1, tuned).Sample(2, looped);
	m.Put(0, 0, 0, Cell{1, 428});                // finetune row 8: note 12 is 453
	m.Put(0, 1, 0, Cell{2, 0});                  // sample alone: its volume, TriggerSample
	m.Put(0, 2, 0, Cell{0, 214, 0x3, 0x04});     // tone portamento: only the target
	m.Put(0, 3, 0, Cell{0, 50, 0x5, 0x00});      // also with 5; 50 maps to note 35
	m.Put(0, 4, 0, Cell{0, 113, 0xE, 0xD2});     // note delay: held back
	m.Put(0, 5, 0, Cell{0x28, 1000, 0x0, 0x47}); // sample 40 is none; period 1000 counts as 856
	m.Put(0, 6, 0, Cell{});                      // empty: only the refreshed fields change
	PlayerRig rig(m);
	rig.Start();
	const music::ChannelRecord& ch = rig.player.channel(0);

	RunRows(rig, 1);
	EXPECT_EQ(ch.sample, 1);
	EXPECT_EQ(ch.prevSample, 0);
	EXPECT_EQ(ch.volume, 40);
	EXPECT_EQ(ch.finetune, 8);
	EXPECT_EQ(ch.period, 453);
	EXPECT_EQ(ch.portaTarget, 453);
	EXPECT_EQ(ch.freqValue, rig.player.freqTable(453));
	EXPECT_EQ(ch.sampleEnd, 1000);
	EXPECT_EQ(ch.voiceMode, music::VoiceModeOnce);
	EXPECT_EQ(ch.trigger, music::TriggerNote);

	RunRows(rig, 1);
	EXPECT_EQ(ch.sample, 2);
	EXPECT_EQ(ch.prevSample, 1);
	EXPECT_EQ(ch.volume, 63); // a default of 64 or more plays as 63
	EXPECT_EQ(ch.trigger, music::TriggerSample);
	EXPECT_EQ(ch.voiceMode, music::VoiceModeLooped);
	EXPECT_EQ(ch.sampleEnd, 300);
	EXPECT_EQ(ch.loopStart, 100);
	EXPECT_EQ(ch.period, 453);

	RunRows(rig, 1);
	EXPECT_EQ(ch.portaTarget, 214);
	EXPECT_EQ(ch.period, 453);
	EXPECT_EQ(ch.freqValue, rig.player.freqTable(453));
	EXPECT_EQ(ch.trigger, music::TriggerIdle);

	// The period moves only by the portamento's later ticks: 4 a tick, 5 ticks a row.
	RunRows(rig, 1);
	EXPECT_EQ(ch.portaTarget, 113);
	EXPECT_EQ(ch.period, 453 - 20);

	RunRows(rig, 1);
	EXPECT_EQ(ch.portaTarget, 113);
	EXPECT_EQ(ch.period, 453 - 40);
	EXPECT_EQ(ch.trigger, music::TriggerIdle);

	RunRows(rig, 1);
	EXPECT_EQ(ch.sample, 2);
	EXPECT_EQ(ch.period, 856);
	EXPECT_EQ(ch.trigger, music::TriggerNote);
	// The arpeggio's periods: notes 0, 4 and 7 of row 0.
	EXPECT_EQ(ch.arpPeriods, (std::array<std::uint16_t, 3>{856, 678, 570}));

	rig.RunInterrupts(40);
	EXPECT_EQ(ch.tickInRow, 2);
	EXPECT_EQ(ch.arpStep, 2);
	RunRows(rig, 1);
	EXPECT_EQ(ch.sample, 2);
	EXPECT_EQ(ch.period, 856);
	EXPECT_EQ(ch.effect, 0);
	EXPECT_EQ(ch.param, 0);
	EXPECT_EQ(ch.tickInRow, 0);
	EXPECT_EQ(ch.arpStep, 0);
	EXPECT_EQ(ch.arpPeriods, (std::array<std::uint16_t, 3>{856, 856, 856}));
	EXPECT_EQ(ch.trigger, music::TriggerIdle);
}

TEST(Sequencer, NoteLookupAndPeriodTable)
{
	EXPECT_EQ(music::NoteOfPeriod(113), 35);
	EXPECT_EQ(music::NoteOfPeriod(50), 35);
	EXPECT_EQ(music::NoteOfPeriod(0), 35);
	EXPECT_EQ(music::NoteOfPeriod(114), 34);
	EXPECT_EQ(music::NoteOfPeriod(120), 34);
	EXPECT_EQ(music::NoteOfPeriod(809), 0);
	EXPECT_EQ(music::NoteOfPeriod(856), 0);
	EXPECT_EQ(music::NoteOfPeriod(907), 0);
	EXPECT_EQ(music::NoteOfPeriod(431), 11); // row 15's note 12 looks up as note 11
	EXPECT_EQ(music::PeriodTable[8][10], 504);
	EXPECT_EQ(music::PeriodTable[13][17], 338);
	EXPECT_EQ(music::PeriodTable[8][12], 453);
}

// After a failed load the player runs, reads no pattern and plays silence.
TEST(Sequencer, AfterAFailedLoadThePlayerPlaysSilence)
{
	FixtureModule m;
	m.Sample(1, Plain(1000)).Put(0, 0, 0, Cell{1, 428});
	platform::Pc probe;
	platform::PcConfig config;
	config.memory_top_segment = static_cast<std::uint16_t>(probe.ProgramSegment() + 0x46C + 1 + 10);
	PlayerRig rig(m, config);
	gf1_test::Capture capture;
	rig.pc().gf1().SetAudioSink(&capture);
	EXPECT_EQ(rig.Load(), music::LoadNoMemory);
	rig.player.PlayerStart();
	rig.RunInterrupts(1000);
	rig.pc().gf1().FlushAudio();
	EXPECT_GT(rig.player.position().rowsPlayed, 5u);
	EXPECT_EQ(rig.player.channel(0).sample, 0);
	EXPECT_EQ(rig.player.channel(0).trigger, music::TriggerIdle);
	ASSERT_FALSE(capture.samples.empty());
	for (const std::int16_t s : capture.samples) {
		ASSERT_EQ(s, 0);
	}
}

// The song-position effects: speed and tempo, position jump.
TEST(Sequencer, SpeedTempoAndPositionJump)
{
	struct Tempo {
		int param;
		std::uint32_t ticks_per_second;
	};
	for (const Tempo t : {Tempo{0x7D, 50}, Tempo{0x78, 48}, Tempo{0x20, 12}, Tempo{0xFF, 102}}) {
		FixtureModule m;
		m.Put(0, 0, 2, Cell{0, 0, 0xF, t.param});
		PlayerRig rig(m);
		rig.Start();
		RunRows(rig, 1);
		EXPECT_EQ(rig.player.tickIncrement(), music::TickIncrementFor(t.ticks_per_second)) << t.param;
	}
	{
		// F03 makes the row under way last 3 ticks; F00 changes nothing.
		FixtureModule m;
		m.Put(0, 0, 0, Cell{0, 0, 0xF, 0x03}).Put(0, 1, 1, Cell{0, 0, 0xF, 0x00});
		PlayerRig rig(m);
		rig.Start();
		rig.RunInterrupts(21);
		EXPECT_EQ(rig.player.position().rowsPlayed, 1u);
		EXPECT_EQ(rig.player.speed(), 3);
		rig.RunInterrupts(59);
		EXPECT_EQ(rig.player.position().rowsPlayed, 1u);
		rig.RunInterrupt();
		EXPECT_EQ(rig.player.position().rowsPlayed, 2u);
		EXPECT_EQ(rig.player.speed(), 3);
		EXPECT_EQ(rig.player.tickIncrement(), music::TickIncrementFor(50));
	}
	{
		// B02 at the first row: order 2 next, then the song's end restarts it.
		FixtureModule m;
		m.Song(3, 0, {0, 1, 1});
		m.Put(0, 0, 3, Cell{0, 0, 0xB, 0x02}).Put(1, 0, 0, Cell{0, 0, 0xD, 0});
		PlayerRig rig(m);
		rig.Start();
		std::vector<int> played;
		for (int i = 0; i < 3; ++i) {
			RunRows(rig, 1);
			played.push_back(rig.player.position().orderPosition);
		}
		EXPECT_EQ(played, (std::vector<int>{0, 2, 0}));
	}
}

} // namespace
} // namespace music_test
