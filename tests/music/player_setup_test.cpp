// Player set-up and shutdown: the frequency table, the card reset, the
// timer and the vector.

#include "tests/music/player_rig.h"

#include <gtest/gtest.h>

namespace music_test {
namespace {

TEST(PlayerSetUp, FreqTableReferenceValues)
{
	PlayerRig rig;
	rig.player.PlayerInit();
	struct Case {
		int period;
		std::uint16_t value;
	};
	// The cases sit on the table's edges: 107 still reads 0 and 108 is the first of these with a
	// step. Doubling the period from 428 to 856 halves the entry, 276 to 138.
	for (const Case c : {Case{0, 0}, Case{107, 0}, Case{108, 1094}, Case{113, 1045}, Case{428, 276}, Case{856, 138},
	                     Case{907, 130}, Case{908, 130}}) {
		EXPECT_EQ(rig.player.freqTable(c.period), c.value) << c.period;
	}
}

TEST(PlayerSetUp, CardResetInItsOrder)
{
	PlayerRig rig;
	rig.player.PlayerInit();
	const std::vector<RegisterWrite> writes = CardWrites(rig.ports().accesses);
	const std::vector<RegisterWrite> head(writes.begin(), writes.begin() + 6);
	// Nothing has selected a voice yet, so the decoder's initial voice 0 stands in these six. The
	// last value, 0xD3, is 0xC0 plus 19, the active voice count less one.
	const std::vector<RegisterWrite> expected_head = {{0, 0x4C, 0}, {0, 0x4C, 1}, {0, 0x41, 0},
	                                                  {0, 0x45, 0}, {0, 0x49, 0}, {0, 0x0E, 0xD3}};
	EXPECT_EQ(head, expected_head);
	// Voices 31 down to 0 stopped, then the reset's run bits, then the 20
	// played voices' ramp rate and silence.
	for (int v = 31; v >= 0; --v) {
		// Two writes a voice after the head of six: voice 31 lands at 6 and 7, voice 0 at 68 and
		// 69.
		const std::size_t at = 6 + 2 * static_cast<std::size_t>(31 - v);
		EXPECT_EQ(writes[at], (RegisterWrite{v, 0x00, 3}));
		EXPECT_EQ(writes[at + 1], (RegisterWrite{v, 0x0D, 3}));
	}
	EXPECT_EQ(writes[70], (RegisterWrite{0, 0x4C, 7}));
	ASSERT_EQ(writes.size(), 71u + 40u);
	for (int v = 0; v < 20; ++v) {
		EXPECT_EQ(writes[71 + 2 * static_cast<std::size_t>(v)], (RegisterWrite{v, 0x06, 0x3F}));
		EXPECT_EQ(writes[72 + 2 * static_cast<std::size_t>(v)], (RegisterWrite{v, 0x09, 0x4E20}));
	}
	EXPECT_EQ(rig.pc().gf1().ActiveVoices(), 20);
}

TEST(PlayerSetUp, StartAndStopOnTheTimerAndTheVector)
{
	FixtureModule m;
	PlayerRig rig(m);
	// Load and PlayerStart are called apart because the rig's Start() clears the port log, and the
	// timer check below needs the writes made on the way in.
	rig.Load();
	const platform::InterruptVector system_timer = rig.pc().GetVector(8);
	rig.player.PlayerStart();
	EXPECT_EQ(rig.pc().pit().Divisor(), 1193u);
	EXPECT_NE(rig.pc().GetVector(8), system_timer);
	EXPECT_TRUE(rig.pc().InterruptsEnabled());
	// 2^32 / 20 rounded down, for a tick every 20 interrupts. Twenty steps stop 16 short of 2^32,
	// hence a first tick at interrupt 21.
	EXPECT_EQ(rig.player.tickIncrement(), 214748364u);

	rig.player.PlayerStop();
	EXPECT_EQ(rig.pc().pit().Divisor(), 65536u);
	EXPECT_EQ(rig.pc().GetVector(8), system_timer);
	EXPECT_TRUE(rig.pc().InterruptsEnabled());
	const std::vector<RegisterWrite> writes = CardWrites(rig.ports().accesses);
	ASSERT_GE(writes.size(), 40u);
	for (int v = 19; v >= 0; --v) {
		// Counted back from the log's end, since the load and start write an unfixed number
		// before.
		const std::size_t at = writes.size() - 40 + 2 * static_cast<std::size_t>(19 - v);
		EXPECT_EQ(writes[at], (RegisterWrite{v, 0x00, 3}));
		EXPECT_EQ(writes[at + 1], (RegisterWrite{v, 0x0D, 3}));
	}
	// The mode byte, then the divisor low and high, on the way in and out.
	std::vector<std::pair<std::uint16_t, std::uint16_t>> timer;
	for (const PortAccess& a : rig.ports().accesses) {
		if (a.op == PortOp::Write && (a.port == 0x40 || a.port == 0x43)) {
			timer.emplace_back(a.port, a.value);
		}
	}
	// 1193 is 0x04A9, sent as A9 then 04; a divisor of 0 counts as 65536.
	const std::vector<std::pair<std::uint16_t, std::uint16_t>> expected = {{0x43, 0x36}, {0x40, 0xA9}, {0x40, 0x04},
	                                                                       {0x43, 0x36}, {0x40, 0},    {0x40, 0}};
	EXPECT_EQ(timer, expected);
}

TEST(PlayerSetUp, TickIncrementFromTwoDivisions)
{
	EXPECT_EQ(music::TickIncrementFor(50), 0x0CCCCCCCu);
	// 50 * 65536 / 1000 gives 3276, remainder 800; 800 * 65536 / 1000 then gives the low word,
	// 52428.
	EXPECT_EQ(music::TickIncrementFor(50) >> 16, 3276u);
	EXPECT_EQ(music::TickIncrementFor(50) & 0xFFFF, 52428u);
}

} // namespace
} // namespace music_test
