// The card's registers as the voice programming writes them, interrupt by
// interrupt after each tick.

#include "tests/music/player_rig.h"

#include <gtest/gtest.h>

#include <string>

namespace music_test {
namespace {

constexpr std::uint8_t VoiceControl = 0x00;
constexpr std::uint8_t Frequency = 0x01;
constexpr std::uint8_t StartHigh = 0x02;
constexpr std::uint8_t EndHigh = 0x04;
constexpr std::uint8_t RampStart = 0x07;
constexpr std::uint8_t RampEnd = 0x08;
constexpr std::uint8_t CurrentVolume = 0x09;
constexpr std::uint8_t CurrentHigh = 0x0A;
constexpr std::uint8_t CurrentLow = 0x0B;
constexpr std::uint8_t VolumeControl = 0x0D;

// The card writes of the interrupts 4 (ramp to silence) and 5 (voice
// update) after a tick; 1 to 3 write nothing.
struct TickWrites {
	std::vector<RegisterWrite> ramp_down;
	std::vector<RegisterWrite> update;
};

std::vector<RegisterWrite> OfVoice(const std::vector<RegisterWrite>& writes, int voice)
{
	std::vector<RegisterWrite> of;
	for (const RegisterWrite& w : writes) {
		if (w.voice == voice) {
			of.push_back(w);
		}
	}
	return of;
}

std::uint32_t WrittenAddress(const std::vector<RegisterWrite>& writes, int voice, std::uint8_t high_reg)
{
	const std::vector<std::uint16_t> high = WritesTo(writes, voice, high_reg);
	const std::vector<std::uint16_t> low = WritesTo(writes, voice, static_cast<std::uint8_t>(high_reg + 1));
	EXPECT_EQ(high.size(), 1u);
	EXPECT_EQ(low.size(), 1u);
	if (high.empty() || low.empty()) {
		return 0;
	}
	return (std::uint32_t{high[0]} << 7) | (low[0] >> 9);
}

class VoiceProgramming : public ::testing::Test {
protected:
	static FixtureModule Module()
	{
		FixtureModule m;
		FixtureSample looped = Plain(2000, 40);
		looped.loop_length = 1000;
		m.Sample(1, Plain(2000, 40)).Sample(2, looped).Sample(3, Plain(50, 40));
		m.Put(0, 0, 0, Cell{1, 428});
		m.Put(0, 0, 1, Cell{2, 0}); // a sample alone on a voice that had none
		m.Put(0, 2, 0, Cell{0, 0, 0xC, 41});
		m.Put(0, 3, 0, Cell{0, 0, 0xC, 20});
		m.Put(0, 4, 0, Cell{0, 0, 0xC, 30});
		m.Put(0, 5, 0, Cell{0, 0, 0xC, 20});
		m.Put(0, 6, 0, Cell{0, 0, 0xC, 40});
		m.Put(0, 7, 0, Cell{1, 428});
		m.Put(0, 8, 0, Cell{2, 0});
		m.Put(0, 9, 0, Cell{0, 0, 0x9, 0x02});
		m.Put(0, 10, 0, Cell{3, 0}); // 100 bytes under a voice over 1,000 bytes into sample 2
		return m;
	}

	VoiceProgramming() : rig_(Module()) { rig_.Start(); }

	// The writes after the next row's tick.
	TickWrites Row()
	{
		const std::uint64_t rows = rig_.player.position().rowsPlayed;
		while (rig_.player.position().rowsPlayed == rows) {
			rig_.RunInterrupt();
		}
		return AfterTick();
	}
	// The next effect tick, 20 interrupts after the last one.
	TickWrites NextEffectTick()
	{
		rig_.RunInterrupts(15);
		return AfterTick();
	}
	TickWrites AfterTick()
	{
		TickWrites writes;
		for (int i = 1; i <= 3; ++i) {
			EXPECT_TRUE(rig_.NextInterruptWrites().empty()) << "interrupt " << i;
		}
		writes.ramp_down = rig_.NextInterruptWrites();
		writes.update = rig_.NextInterruptWrites();
		return writes;
	}

	PlayerRig rig_;
};

TEST_F(VoiceProgramming, ConstantVolumeIsWrittenDirectlyEveryTick)
{
	Row();
	Row(); // row 1: nothing new, volume 40
	for (int tick = 1; tick < 6; ++tick) {
		SCOPED_TRACE(tick);
		const TickWrites w = NextEffectTick();
		EXPECT_TRUE(w.ramp_down.empty());
		const std::vector<RegisterWrite> expected = {
		    {0, VolumeControl, 3}, {0, CurrentVolume, 0xD550}, {0, Frequency, 276}};
		EXPECT_EQ(OfVoice(w.update, 0), expected);
	}
}

TEST_F(VoiceProgramming, VolumeChangesWriteOrRampWithTheirLimits)
{
	Row();
	Row();
	const std::vector<RegisterWrite> direct = {{0, VolumeControl, 3}, {0, CurrentVolume, 0xD5C0}, {0, Frequency, 276}};
	EXPECT_EQ(OfVoice(Row().update, 0), direct); // 40 to 41: same high byte
	Row();                                       // 41 to 20
	const std::vector<RegisterWrite> up = {
	    {0, VolumeControl, 3}, {0, RampStart, 0xC7}, {0, RampEnd, 0xD0}, {0, VolumeControl, 0x00}, {0, Frequency, 276}};
	EXPECT_EQ(OfVoice(Row().update, 0), up); // 20 to 30
	const std::vector<RegisterWrite> down = {
	    {0, VolumeControl, 3}, {0, RampStart, 0xC7}, {0, RampEnd, 0xD0}, {0, VolumeControl, 0x40}, {0, Frequency, 276}};
	EXPECT_EQ(OfVoice(Row().update, 0), down); // 30 to 20
}

TEST_F(VoiceProgramming, ANewNoteRampsDownAt4AndStartsAt5)
{
	for (int row = 0; row < 7; ++row) {
		Row();
	}
	const TickWrites w = Row(); // row 7: the same sample again at volume 40
	const std::vector<RegisterWrite> ramp_down = {
	    {0, VolumeControl, 3}, {0, RampStart, 0x4E}, {0, RampEnd, 0xD5}, {0, VolumeControl, 0x40}};
	EXPECT_EQ(w.ramp_down, ramp_down);
	const std::vector<RegisterWrite> start = {{0, VoiceControl, 3},     {0, CurrentHigh, 0},  {0, CurrentLow, 0},
	                                          {0, VolumeControl, 3},    {0, RampStart, 0x4E}, {0, RampEnd, 0xD5},
	                                          {0, VolumeControl, 0x00}, {0, Frequency, 276},  {0, VoiceControl, 0}};
	EXPECT_EQ(OfVoice(w.update, 0), start);
	// Started last of all, after every voice's volume and frequency.
	EXPECT_EQ(w.update.back(), (RegisterWrite{0, VoiceControl, 0}));
}

TEST_F(VoiceProgramming, ASampleSwapKeepsThePosition)
{
	const TickWrites first = Row();
	// Voice 1 had no sample: the swapped-in sample starts at its offset 0.
	const std::uint32_t sample2 = rig_.player.sample(2).dramStart;
	EXPECT_EQ(WrittenAddress(first.update, 1, CurrentHigh), sample2);
	EXPECT_EQ(WrittenAddress(first.update, 1, EndHigh), sample2 + 2000);
	EXPECT_EQ(WrittenAddress(first.update, 1, StartHigh), sample2);
	EXPECT_EQ(WritesTo(first.update, 1, VoiceControl), (std::vector<std::uint16_t>{8}));

	for (int row = 1; row < 8; ++row) {
		Row();
	}
	// Row 8: sample 2 alone under the note of row 7, one row (120
	// interrupts) after it started: about 998 bytes in at 8,320 bytes a second.
	const TickWrites w = Row();
	EXPECT_FALSE(w.ramp_down.empty());
	const std::uint32_t rel = WrittenAddress(w.update, 0, CurrentHigh) - sample2;
	EXPECT_NEAR(static_cast<double>(rel), 998, 8);
	EXPECT_EQ(WrittenAddress(w.update, 0, EndHigh), sample2 + 2000);
	// The loop mode without a restart: no stop.
	EXPECT_EQ(WritesTo(w.update, 0, VoiceControl), (std::vector<std::uint16_t>{8}));
	EXPECT_TRUE(rig_.pc().gf1().voice(0).WaveRunning());
}

TEST_F(VoiceProgramming, AnOffsetWithoutANoteMovesThePlayingVoice)
{
	for (int row = 0; row < 9; ++row) {
		Row();
	}
	const TickWrites w = Row(); // row 9: 902
	const std::vector<RegisterWrite> ramp_down = {
	    {0, VolumeControl, 3}, {0, RampStart, 0x4E}, {0, RampEnd, 0xD5}, {0, VolumeControl, 0x40}};
	EXPECT_EQ(w.ramp_down, ramp_down);
	EXPECT_EQ(WrittenAddress(w.update, 0, CurrentHigh), rig_.player.sample(2).dramStart + 512);
	EXPECT_TRUE(WritesTo(w.update, 0, VoiceControl).empty());
	EXPECT_TRUE(rig_.pc().gf1().voice(0).WaveRunning());
}

TEST_F(VoiceProgramming, ASwapIntoAShorterSampleStopsAtItsLastByte)
{
	for (int row = 0; row < 10; ++row) {
		Row();
	}
	const TickWrites w = Row(); // row 10: sample 3 alone
	const std::uint32_t sample3 = rig_.player.sample(3).dramStart;
	EXPECT_EQ(WrittenAddress(w.update, 0, CurrentHigh), sample3 + 99);
	EXPECT_EQ(WrittenAddress(w.update, 0, EndHigh), sample3 + 100);
	EXPECT_EQ(WritesTo(w.update, 0, VoiceControl), (std::vector<std::uint16_t>{0}));
}

// A channel's card volume is its volume scaled by the module's master
// volume (64, 48 or 32 by channel count) to the nearest table entry, halves
// up; a steady volume is written whole at an effect tick.
TEST(VoiceVolume, MasterVolumeRoundsToTheNearestEntry)
{
	struct Case {
		const char* tag;
		int channels;
		int volume;
		std::uint16_t card;
	};
	const Case cases[] = {
	    {"M.K.", 4, 63, 0xDF80}, // entry 63
	    {"6CHN", 6, 63, 0xD890}, // 47.75: entry 47
	    {"6CHN", 6, 1, 0x98D0},  // 0.75 + 0.5: entry 1
	    {"8CHN", 8, 63, 0xD1A0}, // 31.5: entry 32
	    {"8CHN", 8, 41, 0xC8E0}, // 20.5: entry 21
	    {"8CHN", 8, 40, 0xC7E0}, // entry 20
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(std::string(c.tag) + " volume " + std::to_string(c.volume));
		FixtureModule m(c.tag, c.channels);
		m.Sample(1, Plain(100, 64)).Put(0, 0, 0, Cell{1, 428, 0xC, c.volume});
		PlayerRig rig(m);
		rig.Start();
		while (rig.player.position().rowsPlayed == 0) {
			rig.RunInterrupt();
		}
		rig.RunInterrupts(20 + 4); // the first effect tick, then up to its voice update
		EXPECT_EQ(WritesTo(rig.NextInterruptWrites(), 0, CurrentVolume), (std::vector<std::uint16_t>{c.card}));
	}
}

} // namespace
} // namespace music_test
