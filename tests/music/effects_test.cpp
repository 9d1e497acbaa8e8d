// The effects, cell by cell: the channel state a few rows of a fixture set
// up, the cell under test, and the state after its row tick and a number of
// later ticks, all read right after the tick (before the voice update
// consumes the trigger and the offset).

#include "music/vibrato_sine.h"
#include "tests/music/player_rig.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

namespace music_test {
namespace {

using music::TriggerIdle;
using music::TriggerNote;

// At the start-up tempo a tick comes every 20 timer interrupts.
constexpr int InterruptsPerTick = 20;

// Steps one timer interrupt at a time and stops in the interrupt that counts the last row asked
// for, so the state is that of the row's first tick. Counting rows rather than interrupts keeps
// this right when the cells played change the speed or the tempo. The loop ends only if the player
// is counting rows, so start the rig first, as both callers do.
void RunRows(PlayerRig& rig, int rows)
{
	// The target is relative to the rows already played, so Check can call this again to step just
	// one row further.
	const std::uint64_t target = rig.player.position().rowsPlayed + static_cast<std::uint64_t>(rows);
	while (rig.player.position().rowsPlayed < target) {
		rig.RunInterrupt();
	}
}

// Fields left empty are not checked. Frequencies are given as the period
// whose FreqTable entry freqValue must hold (0 for a stopped voice).
struct Expect {
	// Volumes run from 0 to 63: C40 asks for 64 and gives 63. A slide that would pass either end
	// stops there.
	std::optional<int> volume{};
	// The stored period and the sounding pitch are checked apart because they can differ: vibrato
	// 4A8 leaves the period at 428 while the voice plays 415, and E13 moves the period to 425
	// while the voice still plays 428.
	std::optional<int> period{};
	std::optional<int> freq_of{};
	// Besides the goal of a tone portamento, this holds the note that EDx keeps back: in the ED3
	// case it is 428 while period is still 214.
	std::optional<int> portaTarget{};
	// The portamento steps once on each later tick, none on the row's first. At speed 16 a full
	// row of six ticks takes 5 x 16 off, so one tick into the next row 428 has become 332.
	std::optional<int> portaSpeed{};
	// The parameter after the effect's memory has filled in its zero parts: 300 after 310 gives
	// 16, 400 after 4A8 gives 0xA8, and 40F after 4A8 gives 0xAF.
	std::optional<int> param{};
	// An eight-bit phase that moves by a quarter of vibratoSpeed on each later tick: 0xA0 / 4 =
	// 40. Bits 2 to 6 index the sine table and bit 7 picks the direction. Phase 40 gives index 10,
	// sine 212, and 212 x 8 / 128 = 13 off the period.
	std::optional<int> vibratoPos{};
	// The parameter's high nibble left in its place, so 4A8 gives 0xA0 and not 10.
	std::optional<int> vibratoSpeed{};
	std::optional<int> vibratoDepth{};
	// The base note, then the notes x and y semitones above it, played in turn from tick to tick,
	// so tick 3 is back on the base. Notes past the last one, 35, are held there: note 33 with 047
	// gives 127, 113, 113.
	std::optional<std::array<std::uint16_t, 3>> arpPeriods{};
	// In bytes, 256 for each unit of the 9xx parameter. An offset at or past the end becomes the
	// last byte: 905 asks for 1,280 of 1,000 bytes and gives 999. An empty sample has no last
	// byte, so the offset stays 0.
	std::optional<int> startOffset{};
	std::optional<int> trigger{};
	// E9x sets this back to 0 when it restarts the note, so five ticks into an E93 row it reads 2,
	// where E90 reads 5.
	std::optional<int> tickInRow{};
	std::optional<int> speed{};
	// The expected values are 2^32 x ticks a second / 1000, rounded down, added once per timer
	// interrupt: 50 ticks a second give 0x0CCCCCCC and 12 give 51539607.
	std::optional<std::uint32_t> tickIncrement{};
	// The song position of the row after this one.
	std::optional<int> next_order{};
	// Dxy names row 10x + y, so 0x32 is row 32 and 0x0A row 10. The cases expect 0x64 and 0x99 to
	// give row 63, but 0x5E (5 x 10 + 14 = 64) and 0x5F (65) to give row 0.
	std::optional<int> next_row{};
};

struct EffectCase {
	std::string name;
	// Rows 0.. of the first pattern, each the cells of channels 0..; the
	// last row is the one under test.
	std::vector<std::vector<Cell>> rows;
	// Keep this below the speed, 6 at start-up, or the count runs into the next row. Cases that
	// change the speed or tempo use 0, because the interrupts per tick are reckoned for the
	// start-up tempo.
	int ticks; // later ticks of that row
	Expect expect;
};

// Sample 1: 1,000 bytes at volume 40, finetune 0; 2: empty; 3: like 1 at
// finetune -1 (row 15); 4: 1,024 bytes; 5: like 1 at finetune +7. Four
// orders of patterns 0..3, each breaking at its first row except the first.
FixtureModule EffectFixture(const EffectCase& c)
{
	FixtureModule m;
	// Plain takes the length in words of two bytes: 500 is 1,000 bytes.
	FixtureSample minus_one = Plain(500, 40);
	// Finetune is a four-bit signed value, so 15 stands for -1 and selects row 15, where note 12
	// has period 431 instead of 428.
	minus_one.finetune = 15;
	FixtureSample plus_seven = Plain(500, 40);
	plus_seven.finetune = 7;
	// Sample 4's 1,024 bytes put offset 904 (4 x 256) exactly on its end, the edge between a valid
	// offset and a clamped one.
	m.Sample(1, Plain(500, 40)).Sample(2, Plain(0)).Sample(3, minus_one).Sample(4, Plain(512, 40));
	m.Sample(5, plus_seven);
	// Four orders leave room to tell the position effects apart: a break goes to order 1, B02 to
	// order 2, and B09, past the length, back to order 0.
	m.Song(4, 0, {0, 1, 2, 3});
	for (std::size_t row = 0; row < c.rows.size(); ++row) {
		for (std::size_t channel = 0; channel < c.rows[row].size(); ++channel) {
			m.Put(0, static_cast<int>(row), static_cast<int>(channel), c.rows[row][channel]);
		}
	}
	return m;
}

// Builds a new module and player for each case, plays up to the row under test, steps the later
// ticks and compares the fields that are set. Only channel 0's record is read, so an effect that
// acts on a channel must stand in the row's first cell.
void Check(const EffectCase& c)
{
	SCOPED_TRACE(c.name);
	PlayerRig rig(EffectFixture(c));
	rig.Start();
	// The row under test is included in the count, so this stops right after its first tick; with
	// ticks at 0 that is the state checked.
	RunRows(rig, static_cast<int>(c.rows.size()));
	rig.RunInterrupts(InterruptsPerTick * c.ticks);
	const music::ChannelRecord& ch = rig.player.channel(0);
	const Expect& e = c.expect;
	auto check = [](const std::optional<int>& want, int got, const char* field) {
		if (want) {
			EXPECT_EQ(got, *want) << field;
		}
	};
	check(e.volume, ch.volume, "volume");
	check(e.period, ch.period, "period");
	if (e.freq_of) {
		EXPECT_EQ(ch.freqValue, rig.player.freqTable(*e.freq_of)) << "freqValue of period " << *e.freq_of;
	}
	check(e.portaTarget, ch.portaTarget, "portaTarget");
	check(e.portaSpeed, ch.portaSpeed, "portaSpeed");
	check(e.param, ch.param, "param");
	check(e.vibratoPos, ch.vibratoPos, "vibratoPos");
	check(e.vibratoSpeed, ch.vibratoSpeed, "vibratoSpeed");
	check(e.vibratoDepth, ch.vibratoDepth, "vibratoDepth");
	if (e.arpPeriods) {
		EXPECT_EQ(ch.arpPeriods, *e.arpPeriods) << "arpPeriods";
	}
	check(e.startOffset, ch.startOffset, "startOffset");
	check(e.trigger, ch.trigger, "trigger");
	check(e.tickInRow, ch.tickInRow, "tickInRow");
	check(e.speed, rig.player.speed(), "Speed");
	if (e.tickIncrement) {
		EXPECT_EQ(rig.player.tickIncrement(), *e.tickIncrement) << "TickIncrement";
	}
	// This has to stay last: it plays one more row, which overwrites the channel state the checks
	// above read. Breaks and jumps show only once that row has been reached.
	if (e.next_order || e.next_row) {
		RunRows(rig, 1);
		check(e.next_order, rig.player.position().orderPosition, "next order position");
		check(e.next_row, rig.player.position().row, "next row");
	}
}

// The first row of most cases: sample 1's note 12 (period 428) at volume 40.
const Cell Note428{1, 428};
// Holds a channel's place so that a later cell lands on the channel meant: Empty followed by B02
// puts the jump on channel 1.
const Cell Empty{};

TEST(Effects, CellByCell)
{
	// Cells are sample, period, effect and parameter; the case names give effect and parameter in
	// hex. Slides act on the later ticks only: A04 from volume 40 gives 40 - 5 x 4 = 20 after five
	// of them, while EA5 acts once on the row's tick and stays at 45.
	const EffectCase cases[] = {
	    // Volume.
	    {"C40 clamps to 63", {{Note428}, {{0, 0, 0xC, 0x40}}}, 0, {.volume = 63}},
	    {"CFF clamps to 63", {{Note428}, {{0, 0, 0xC, 0xFF}}}, 0, {.volume = 63}},
	    {"A0F on 3 stops at 0", {{{1, 428, 0xC, 3}}, {{0, 0, 0xA, 0x0F}}}, 1, {.volume = 0}},
	    {"A1F on 62: up wins, stops at 63", {{{1, 428, 0xC, 62}}, {{0, 0, 0xA, 0x1F}}}, 1, {.volume = 63}},
	    {"A04 slides down 4 a tick", {{Note428}, {{0, 0, 0xA, 0x04}}}, 5, {.volume = 20}},
	    {"A00 has no memory", {{Note428}, {{0, 0, 0xA, 0x04}}, {{0, 0, 0xA, 0x00}}}, 5, {.volume = 20}},
	    {"EA5 once, at the row's tick", {{Note428}, {{0, 0, 0xE, 0xA5}}}, 5, {.volume = 45}},
	    {"EAF on 60 stops at 63", {{{1, 428, 0xC, 60}}, {{0, 0, 0xE, 0xAF}}}, 0, {.volume = 63}},
	    {"EB5 once", {{Note428}, {{0, 0, 0xE, 0xB5}}}, 5, {.volume = 35}},
	    {"EBF on 3 stops at 0", {{{1, 428, 0xC, 3}}, {{0, 0, 0xE, 0xBF}}}, 0, {.volume = 0}},

	    // Volume slide with tone portamento or vibrato: x - y a tick, no memory.
	    {"5 with 0x31 slides +2 a tick and goes on with the portamento",
	     {{{1, 428, 0xC, 20}}, {{0, 214, 0x3, 0x08}}, {{0, 0, 0x5, 0x31}}},
	     2,
	     {.volume = 24, .period = 428 - 5 * 8 - 2 * 8, .freq_of = 428 - 56, .portaSpeed = 8}},
	    {"6 with 0x31 slides +2 a tick and goes on with the vibrato",
	     {{{1, 428, 0xC, 20}}, {{0, 0, 0x4, 0x48}}, {{0, 0, 0x6, 0x31}}},
	     1,
	     // Phase 5 x 16 + 16 = 96: index 24, sine 180, delta 180 x 8 / 128 = 11.
	     {.volume = 22, .period = 428, .freq_of = 417, .vibratoPos = 96}},
	    {"500 slides the volume by nothing", {{{1, 428, 0xC, 20}}, {{0, 0, 0x5, 0x00}}}, 3, {.volume = 20}},
	    {"5F0 on 60 stops at 63", {{{1, 428, 0xC, 60}}, {{0, 0, 0x5, 0xF0}}}, 1, {.volume = 63}},
	    {"6F0 on 60 stops at 63", {{{1, 428, 0xC, 60}}, {{0, 0, 0x6, 0xF0}}}, 1, {.volume = 63}},
	    {"60F on 3 stops at 0", {{{1, 428, 0xC, 3}}, {{0, 0, 0x6, 0x0F}}}, 1, {.volume = 0}},

	    // Pitch slides, clamped to the channel's finetune row.
	    {"103 slides up 3 a tick", {{Note428}, {{0, 0, 0x1, 0x03}}}, 2, {.period = 422, .freq_of = 422}},
	    {"1FF stops at the row minimum", {{Note428}, {{0, 0, 0x1, 0xFF}}}, 2, {.period = 113, .freq_of = 113}},
	    {"2FF stops at the row maximum", {{Note428}, {{0, 0, 0x2, 0xFF}}}, 2, {.period = 856, .freq_of = 856}},
	    {"2FF on finetune -1 stops at 862", {{{3, 428}}, {{0, 0, 0x2, 0xFF}}}, 4, {.period = 862, .freq_of = 862}},
	    {"1FF on finetune +7 stops at 108", {{{5, 428}}, {{0, 0, 0x1, 0xFF}}}, 2, {.period = 108, .freq_of = 108}},
	    {"E13: the period moves, the pitch waits",
	     {{Note428}, {{0, 0, 0xE, 0x13}}},
	     3,
	     {.period = 425, .freq_of = 428}},
	    {"E13's pitch is heard at the next row's reset",
	     {{Note428}, {{0, 0, 0xE, 0x13}}, {{0, 0, 0xC, 40}}},
	     0,
	     {.period = 425, .freq_of = 425}},
	    {"E24 moves the period down", {{Note428}, {{0, 0, 0xE, 0x24}}}, 0, {.period = 432, .freq_of = 428}},
	    {"E1F at the row minimum stays", {{{1, 113}}, {{0, 0, 0xE, 0x1F}}}, 0, {.period = 113}},

	    // Tone portamento.
	    {"3xx with a note: only the target, no restart",
	     {{Note428}, {{0, 214, 0x3, 0x10}}},
	     0,
	     {.period = 428, .freq_of = 428, .portaTarget = 214, .portaSpeed = 16, .trigger = TriggerIdle}},
	    {"3xx slides toward the target", {{Note428}, {{0, 214, 0x3, 0x10}}}, 2, {.period = 396, .freq_of = 396}},
	    {"300 reuses the last speed",
	     {{Note428}, {{0, 214, 0x3, 0x10}}, {{0, 0, 0x3, 0x00}}},
	     1,
	     {.period = 428 - 5 * 16 - 16, .portaSpeed = 16, .param = 16}},
	    {"3xx never overshoots", {{Note428}, {{0, 404, 0x3, 0x20}}}, 1, {.period = 404, .freq_of = 404}},
	    {"3xx slides toward a lower pitch", {{{1, 214}}, {{0, 240, 0x3, 0x05}}}, 3, {.period = 229}},

	    // Vibrato.
	    {"4A8's first later tick: phase 40, sine 212, delta 13",
	     {{Note428}, {{0, 0, 0x4, 0xA8}}},
	     1,
	     {.period = 428, .freq_of = 415, .vibratoPos = 40, .vibratoSpeed = 0xA0, .vibratoDepth = 8}},
	    {"400 keeps depth and speed; the phase's bit 7 raises the period",
	     {{Note428}, {{0, 0, 0x4, 0xA8}}, {{0, 0, 0x4, 0x00}}},
	     1,
	     // Phase 6 x 40 = 240: index 28, sine 98, delta 6.
	     {.period = 428, .freq_of = 434, .param = 0xA8, .vibratoPos = 240}},
	    {"40F keeps the speed, takes the depth",
	     {{Note428}, {{0, 0, 0x4, 0xA8}}, {{0, 0, 0x4, 0x0F}}},
	     0,
	     {.param = 0xAF, .vibratoSpeed = 0xA0, .vibratoDepth = 15}},
	    {"a new note restarts the phase",
	     {{Note428}, {{0, 0, 0x4, 0xA8}}, {{1, 428, 0x4, 0x00}}},
	     1,
	     {.vibratoPos = 40}},

	    // Arpeggio.
	    {"047 on note 33 clamps to note 35",
	     {{{1, 127, 0x0, 0x47}}},
	     0,
	     {.arpPeriods = std::array<std::uint16_t, 3>{127, 113, 113}}},
	    {"047 plays base, +x, +y, base", {{{1, 428, 0x0, 0x47}}}, 3, {.period = 428, .freq_of = 428}},
	    {"047's first later tick plays +x", {{{1, 428, 0x0, 0x47}}}, 1, {.freq_of = 339}},
	    {"047's second later tick plays +y", {{{1, 428, 0x0, 0x47}}}, 2, {.freq_of = 285}},
	    {"finetune -1: note 12 (431) looks up as note 11",
	     {{{3, 428, 0x0, 0x47}}},
	     3,
	     {.period = 431, .freq_of = 457, .arpPeriods = std::array<std::uint16_t, 3>{457, 363, 305}}},

	    // Sample offset.
	    {"905 on 1,000 bytes starts at the last byte",
	     {{{1, 428, 0x9, 0x05}}},
	     0,
	     {.startOffset = 999, .trigger = TriggerNote}},
	    {"902 starts at byte 512", {{{1, 428, 0x9, 0x02}}}, 0, {.startOffset = 512}},
	    {"904 on 1,024 bytes, exactly at the end, starts at the last byte",
	     {{{4, 428, 0x9, 0x04}}},
	     0,
	     {.startOffset = 1023}},

	    // Retrigger, cut and delay at speed 6.
	    {"E93: no restart at tick 2", {{{1, 428, 0xE, 0x93}}}, 2, {.trigger = TriggerIdle, .tickInRow = 2}},
	    {"E93 restarts at tick 3", {{{1, 428, 0xE, 0x93}}}, 3, {.trigger = TriggerNote, .tickInRow = 0}},
	    {"E93 again 3 ticks later", {{{1, 428, 0xE, 0x93}}}, 5, {.trigger = TriggerIdle, .tickInRow = 2}},
	    {"E90 never restarts", {{{1, 428, 0xE, 0x90}}}, 5, {.trigger = TriggerIdle, .tickInRow = 5}},
	    {"EC2 plays at tick 1", {{{1, 428, 0xE, 0xC2}}}, 1, {.volume = 40, .period = 428, .freq_of = 428}},
	    {"EC2 stops the voice at tick 2, its volume stays",
	     {{{1, 428, 0xE, 0xC2}}},
	     2,
	     {.volume = 40, .period = 0, .freq_of = 0}},
	    {"ED3 holds the note back",
	     {{{1, 214}}, {{0, 428, 0xE, 0xD3}}},
	     2,
	     {.period = 214, .portaTarget = 428, .trigger = TriggerIdle}},
	    {"ED3 starts it at tick 3",
	     {{{1, 214, 0x4, 0x48}}, {{0, 428, 0xE, 0xD3}}},
	     3,
	     {.period = 428, .freq_of = 428, .vibratoPos = 0, .trigger = TriggerNote}},
	    {"ED6 at speed 6 never starts it", {{{1, 214}}, {{0, 428, 0xE, 0xD6}}}, 5, {.period = 214}},
	    {"ED0 starts the note at the row's tick",
	     {{{1, 214}}, {{0, 428, 0xE, 0xD0}}},
	     0,
	     {.period = 428, .freq_of = 428, .trigger = TriggerNote}},

	    // Speed and tempo.
	    {"F03 at once", {{{0, 0, 0xF, 0x03}}}, 0, {.speed = 3}},
	    {"F06 after F03", {{{0, 0, 0xF, 0x03}}, {{0, 0, 0xF, 0x06}}}, 0, {.speed = 6}},
	    {"F00 changes nothing",
	     {{{0, 0, 0xF, 0x03}}, {{0, 0, 0xF, 0x00}}},
	     0,
	     {.speed = 3, .tickIncrement = 0x0CCCCCCC}},
	    {"F20: 12 ticks a second", {{{0, 0, 0xF, 0x20}}}, 0, {.tickIncrement = 51539607}},
	    {"FFF: 102 ticks a second", {{{0, 0, 0xF, 0xFF}}}, 0, {.tickIncrement = 438086664}},
	    {"F7D after F20: 50 again", {{{0, 0, 0xF, 0x20}}, {{0, 0, 0xF, 0x7D}}}, 0, {.tickIncrement = 0x0CCCCCCC}},

	    // Breaks and jumps act at the end of the row.
	    {"D32 starts the next pattern at row 32", {{{0, 0, 0xD, 0x32}}}, 0, {.next_order = 1, .next_row = 32}},
	    {"D0A at row 10", {{{0, 0, 0xD, 0x0A}}}, 0, {.next_order = 1, .next_row = 10}},
	    {"D99 at row 63", {{{0, 0, 0xD, 0x99}}}, 0, {.next_order = 1, .next_row = 63}},
	    {"D64 at row 63", {{{0, 0, 0xD, 0x64}}}, 0, {.next_order = 1, .next_row = 63}},
	    {"B02 goes on at order 2", {{Empty, {0, 0, 0xB, 0x02}}}, 0, {.next_order = 2, .next_row = 0}},
	    {"B02 and D10 in one row", {{{0, 0, 0xD, 0x10}, {0, 0, 0xB, 0x02}}}, 0, {.next_order = 2, .next_row = 10}},
	    {"the last channel's break wins",
	     {{{0, 0, 0xD, 0x10}, Empty, {0, 0, 0xD, 0x20}}},
	     0,
	     {.next_order = 1, .next_row = 20}},
	    {"B at or past the song length restarts the song", {{{0, 0, 0xB, 0x09}}}, 0, {.next_order = 0, .next_row = 0}},

	    // Mends: a break past the pattern, pitch effects on a silent channel,
	    // an offset into an empty sample.
	    {"D5F (row 65) starts the next pattern at row 0", {{{0, 0, 0xD, 0x5F}}}, 0, {.next_order = 1, .next_row = 0}},
	    {"D5E (row 64) likewise", {{{0, 0, 0xD, 0x5E}}}, 0, {.next_order = 1, .next_row = 0}},
	    {"047 before any note stays silent",
	     {{{1, 0, 0x0, 0x47}}},
	     2,
	     {.period = 0, .freq_of = 0, .arpPeriods = std::array<std::uint16_t, 3>{0, 0, 0}}},
	    {"110 before any note", {{{1, 0, 0x1, 0x10}}}, 2, {.period = 0, .freq_of = 0}},
	    {"210 before any note", {{{1, 0, 0x2, 0x10}}}, 2, {.period = 0, .freq_of = 0}},
	    {"310 with a target on a silent channel",
	     {{{1, 428, 0x3, 0x10}}},
	     2,
	     {.period = 0, .freq_of = 0, .portaTarget = 428}},
	    {"4A8 before any note", {{{1, 0, 0x4, 0xA8}}}, 2, {.period = 0, .freq_of = 0, .vibratoPos = 0}},
	    {"631 before any note slides only the volume",
	     {{{1, 0, 0x6, 0x31}}},
	     2,
	     {.volume = 44, .period = 0, .freq_of = 0}},
	    {"E1F and then 110 after a cut",
	     {{{1, 428, 0xE, 0xC1}}, {{0, 0, 0xE, 0x1F}}, {{0, 0, 0x1, 0x10}}},
	     3,
	     {.period = 0, .freq_of = 0}},
	    {"E2F after a cut", {{{1, 428, 0xE, 0xC1}}, {{0, 0, 0xE, 0x2F}}}, 0, {.period = 0, .freq_of = 0}},
	    {"905 on an empty sample is dropped", {{{2, 428, 0x9, 0x05}}}, 0, {.startOffset = 0}},
	};
	for (const EffectCase& c : cases) {
		Check(c);
	}
}

// The effects the player does not play still end a pitch left over from
// vibrato at the row's tick, and change nothing after it.
TEST(Effects, UnsupportedEffectsOnlyResetThePitch)
{
	// With E1, E2 and E9 to ED in the cases above, the E entries here complete the sixteen E
	// commands. The low nibbles are not zero, so a command wrongly acted on has a value to show.
	const int unsupported[][2] = {{0x7, 0x48}, {0x8, 0x48}, {0xE, 0x05}, {0xE, 0x35}, {0xE, 0x45}, {0xE, 0x55},
	                              {0xE, 0x65}, {0xE, 0x75}, {0xE, 0x85}, {0xE, 0xE5}, {0xE, 0xF5}};
	for (const auto& u : unsupported) {
		// Tick 0 shows the reset itself; tick 5, the row's last, shows that nothing moved
		// afterwards. The vibrato row before ends at phase 80, sine 236, 14 below the note, so a
		// pitch of 428 can only come from the reset.
		for (const int ticks : {0, 5}) {
			Check(
			    {"effect " + std::to_string(u[0]) + " param " + std::to_string(u[1]) + " tick " + std::to_string(ticks),
			     {{{1, 428, 0x4, 0x48}}, {{0, 0, u[0], u[1]}}},
			     ticks,
			     {.volume = 40, .period = 428, .freq_of = 428, .trigger = TriggerIdle, .speed = 6}});
		}
	}
}

TEST(Effects, VibratoSineIsHalfASine)
{
	// Entry i is 255 x sin(pi x i / 32), rounded: entry 2 is 49.75, so 50. Half a cycle is enough
	// because the phase's bit 7 supplies the sign.
	const std::array<std::uint8_t, 32> half_sine = {0,   25,  50,  74,  98,  120, 142, 162, 180, 197, 212,
	                                                225, 236, 244, 250, 254, 255, 254, 250, 244, 236, 225,
	                                                212, 197, 180, 162, 142, 120, 98,  74,  50,  25};
	EXPECT_EQ(music::VibratoSine, half_sine);
}

// The tempo's tick rate, counted at speed 1 over ten emulated seconds: the
// accumulator carries its fraction from tick to tick.
TEST(Effects, TempoTickRates)
{
	struct Rate {
		int param;
		int ticks_per_second;
	};
	// The rate is 2/5 of the parameter, rounded down: 0x20 is 32, so 12.8 becomes 12, and 0xFF is
	// 255, so exactly 102.
	for (const Rate r : {Rate{0x20, 12}, Rate{0x7D, 50}, Rate{0xFF, 102}}) {
		SCOPED_TRACE(r.param);
		FixtureModule m;
		// F01 sets the speed and the larger values set the tempo, so the two cells take separate
		// channels of one row. At speed 1 each row is one tick, which lets rowsPlayed count ticks.
		m.Put(0, 0, 0, Cell{0, 0, 0xF, 0x01}).Put(0, 0, 1, Cell{0, 0, 0xF, r.param});
		PlayerRig rig(m, {}, SIZE_MAX, false);
		rig.Start();
		// Plays the row with both F cells first, so that the count starts with the new speed and
		// tempo in force.
		RunRows(rig, 1);
		const std::uint64_t rows = rig.player.position().rowsPlayed;
		const platform::EmuTime start = rig.pc().Now();
		rig.pc().AdvanceBy(10 * platform::PicosPerSecond);
		// The timer interrupts about 1000.15 times a second, while the increment is reckoned for
		// 1,000, hence the factor. One row more or less over ten seconds moves the rate by 0.1,
		// which the tolerance allows. A lost fraction would show at 102: a tick every 10 whole
		// interrupts instead of 9.8 gives only 100 a second.
		EXPECT_NEAR(static_cast<double>(rig.player.position().rowsPlayed - rows) /
		                platform::ToSeconds(rig.pc().Now() - start),
		            r.ticks_per_second * 1000.15 / 1000, 0.15);
	}
}

} // namespace
} // namespace music_test
