// Fixture modules, one per effect family, played through the emulated card
// and rendered by openmpt123: the pitch of every tick and the note onsets
// agree. Where our player keeps a behaviour of its own, the test says so and
// checks our side. Skipped when openmpt123 is not installed.

#include "music/player_tables.h"
#include "music/vibrato_sine.h"
#include "platform/gf1/volume_law.h"
#include "tests/music/openmpt_render.h"
#include "tests/support/temp_path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>

namespace music_test {
namespace {

constexpr int CycleBytes = 16; // one sine cycle of the pitch samples

struct BothRenders {
	Render ours;
	Render theirs;
	std::function<double(int)> card_hz; // our card's pitch for a period
};

BothRenders RenderBoth(const FixtureModule& m, double seconds)
{
	const std::filesystem::path file = test_support::TempPath("effect.mod");
	m.Write(file);
	PlayerRig rig(m, {}, SIZE_MAX, false);
	BothRenders both{RenderOurs(rig, seconds), RenderTheirs(file, seconds), {}};
	std::vector<double> card(music::PeriodCount);
	for (int p = 0; p < music::PeriodCount; ++p) {
		// The card steps Frequency Control / 2 (its bit 0 unused) / 512 bytes a frame.
		card[static_cast<std::size_t>(p)] = both.ours.rate * (rig.player.freqTable(p) >> 1) / 512.0 / CycleBytes;
	}
	both.card_hz = [card](int p) { return card[static_cast<std::size_t>(p)]; };
	return both;
}

// Sample 1: a looped sine of 16-byte cycles at full volume.
FixtureSample SineLoop()
{
	std::vector<std::int8_t> data;
	for (int i = 0; i < 4 * CycleBytes; ++i) {
		data.push_back(static_cast<std::int8_t>(std::lround(100 * std::sin(2 * std::numbers::pi * i / CycleBytes))));
	}
	FixtureSample s = WithData(data);
	s.loop_start = 0;
	s.loop_length = static_cast<std::uint16_t>(data.size() / 2);
	return s;
}

// Sample 2: a 10-cycle burst of sine and silence, played once.
FixtureSample Burst()
{
	std::vector<std::int8_t> data(400, 0);
	for (int i = 0; i < 10 * CycleBytes; ++i) {
		data[static_cast<std::size_t>(i)] =
		    static_cast<std::int8_t>(std::lround(100 * std::sin(2 * std::numbers::pi * i / CycleBytes)));
	}
	return WithData(data);
}

FixtureModule OneChannel(const std::vector<Cell>& rows)
{
	FixtureModule m;
	m.Sample(1, SineLoop()).Sample(2, Burst());
	for (std::size_t row = 0; row < rows.size(); ++row) {
		m.Put(0, static_cast<int>(row), 0, rows[row]);
	}
	return m;
}

// Our pitch of tick k against the card's pitch of the period the effect
// gives there: within 6 cents (the zero-crossing estimate over 14 ms is
// good to about a cent; a period step at 428 is 4 cents). Theirs against
// the Amiga pitch of their period: within half a period step and 3 cents.
void ExpectOurTick(const BothRenders& r, int k, int period)
{
	EXPECT_NEAR(Cents(r.ours.PitchHz(k), r.card_hz(period)), 0, 6) << "our tick " << k << ", period " << period;
}
void ExpectTheirTick(const BothRenders& r, int k, double period)
{
	const double step = 1200 * std::log2((period + 0.5) / period);
	EXPECT_NEAR(Cents(r.theirs.PitchHz(k), TheirClock / period / CycleBytes), 0, step + 3)
	    << "their tick " << k << ", period " << period;
}

class EffectRenders : public ::testing::Test {
protected:
	void SetUp() override
	{
		if (!OpenmptInstalled()) {
			GTEST_SKIP() << "openmpt123 is not installed";
		}
	}
};

// Slides and tone portamento change the period on the later ticks; both
// players agree on every tick.
TEST_F(EffectRenders, SlidesAndTonePortamento)
{
	const BothRenders r = RenderBoth(OneChannel({{1, 428, 0x1, 0x04},
	                                             {0, 0, 0x1, 0x04},
	                                             {0, 0, 0x2, 0x03},
	                                             {0, 0, 0x1, 0xFF}, // stops at the row minimum
	                                             {1, 320},
	                                             {0, 214, 0x3, 0x08},
	                                             {0, 0, 0x3, 0x00},
	                                             {0, 0, 0x5, 0x00},
	                                             {0, 0, 0x3, 0x00}}),
	                                 2.0);
	std::vector<int> model;
	int p = 428;
	for (int k = 0; k < 9 * 6; ++k) {
		const int row = k / 6;
		const bool later = k % 6 != 0;
		if (k == 24) {
			p = 320;
		} else if (later && row < 2) {
			p -= 4;
		} else if (later && row == 2) {
			p += 3;
		} else if (later && row == 3) {
			p = std::max(p - 255, 113);
		} else if (later && row >= 5) {
			p = std::max(p - 8, 214);
		}
		model.push_back(p);
	}
	for (int k = 0; k < static_cast<int>(model.size()); ++k) {
		ExpectOurTick(r, k, model[static_cast<std::size_t>(k)]);
		ExpectTheirTick(r, k, model[static_cast<std::size_t>(k)]);
	}
}

// Arpeggio 047: base, +4, +7 semitones over the ticks. At the first tick of
// a row that goes on with the arpeggio, ours keeps the last tick's note
// (effects 0..6 leave the pitch as it is at the row's tick), where theirs
// goes back to the base note.
TEST_F(EffectRenders, Arpeggio)
{
	const BothRenders r = RenderBoth(OneChannel({{1, 428, 0x0, 0x47}, {0, 0, 0x0, 0x47}, {0, 0, 0x0, 0x47}}), 1.0);
	const auto& row0 = music::PeriodTable[0];
	const int notes[3] = {row0[12], row0[16], row0[19]};
	for (int k = 0; k < 18; ++k) {
		const int played = notes[(k % 6) % 3];
		const bool held = k % 6 == 0 && k > 0;
		ExpectOurTick(r, k, held ? notes[2] : played);
		ExpectTheirTick(r, k, played);
	}
}

// On a sample of finetune -1 the arpeggio's base comes from the finetune-0
// lookup: note 12 (431) plays as note 11 (457) at ticks 3, 9, ...: ours a
// semitone below theirs there, by design.
TEST_F(EffectRenders, ArpeggioBaseOnFinetuneMinusOne)
{
	FixtureModule m = OneChannel({});
	FixtureSample tuned = SineLoop();
	tuned.finetune = 15;
	m.Sample(3, tuned).Put(0, 0, 0, Cell{3, 428, 0x0, 0x37});
	const BothRenders r = RenderBoth(m, 0.5);
	const auto& row15 = music::PeriodTable[15];
	ExpectOurTick(r, 0, row15[12]);
	ExpectTheirTick(r, 0, row15[12]);
	ExpectOurTick(r, 3, row15[11]);
	ExpectTheirTick(r, 3, row15[12]);
}

// Vibrato 4A8: ours advances the phase before it is used and lowers the
// period in the first half of the cycle; theirs uses the phase before
// advancing it and raises the period there. So our tick k mirrors their
// tick k + 1 about the note: the same depth and speed, the other sign and a
// tick ahead.
TEST_F(EffectRenders, Vibrato)
{
	const BothRenders r = RenderBoth(OneChannel({{1, 428, 0x4, 0xA8}, {0, 0, 0x4, 0x00}, {0, 0, 0x4, 0x00}}), 1.0);
	int pos = 0;
	for (int k = 1; k < 17; ++k) {
		if (k % 6 == 0) {
			continue; // the row's tick: ours holds the last pitch, theirs plays the note
		}
		pos = (pos + 40) & 0xFF;
		const int delta = (music::VibratoSine[(pos >> 2) & 31] * 8) >> 7;
		const int ours = (pos & 0x80) == 0 ? 428 - delta : 428 + delta;
		ExpectOurTick(r, k, ours);
		if (k % 6 != 5) {
			ExpectTheirTick(r, k + 1, 2 * 428 - ours);
		}
	}
}

// E14 moves the period at once, but ours is heard only when the pitch is
// next formed from the period (the C row after it); theirs at once.
TEST_F(EffectRenders, FineSlideHeardLater)
{
	const BothRenders r = RenderBoth(OneChannel({{1, 428}, {0, 0, 0xE, 0x14}, {0, 0, 0xC, 0x40}}), 1.0);
	for (int k = 6; k < 12; ++k) {
		ExpectOurTick(r, k, 428);
		ExpectTheirTick(r, k, 424);
	}
	for (int k = 12; k < 18; ++k) {
		ExpectOurTick(r, k, 424);
		ExpectTheirTick(r, k, 424);
	}
}

// The level of a tone over the whole cycles of a window, from its first
// rising zero crossing to its last, so that a part cycle does not bias it.
double CycleRms(const std::vector<int>& x)
{
	std::size_t first = 0;
	std::size_t last = 0;
	for (std::size_t i = 1; i < x.size(); ++i) {
		if (x[i - 1] < 0 && x[i] >= 0) {
			if (first == 0) {
				first = i;
			}
			last = i;
		}
	}
	double sum = 0;
	for (std::size_t i = first; i < last; ++i) {
		sum += static_cast<double>(x[i]) * x[i];
	}
	return last > first ? std::sqrt(sum / static_cast<double>(last - first)) : 0;
}

// The volume of each tick read back from each render's level against the
// first tick's (volume 63): theirs scales linearly by volume / 64, our card
// by its logarithmic volume law through VolumeTable, on both sides of the
// voice's pan position (6: the left side by attenuation index 6, the right
// by 9).
TEST_F(EffectRenders, VolumeEffects)
{
	const BothRenders r = RenderBoth(OneChannel({{1, 428, 0xC, 0x3F},
	                                             {0, 0, 0xA, 0x04},
	                                             {0, 0, 0xA, 0x20},
	                                             {0, 0, 0xE, 0xB5},
	                                             {0, 0, 0xE, 0xA3},
	                                             {0, 0, 0xC, 0x20},
	                                             {0, 0, 0x5, 0x31},
	                                             {0, 0, 0x6, 0x13},
	                                             {0, 0, 0xA, 0x02}}),
	                                 1.5);
	// Ours and theirs agree but at 5xy and 6xy with both nibbles set: ours
	// slides by x - y, theirs by x alone (up wins).
	const std::vector<int> ours = {63, 63, 63, 63, 63, 63, 63, 59, 55, 51, 47, 43, 43, 45, 47, 49, 51, 53,
	                               48, 48, 48, 48, 48, 48, 51, 51, 51, 51, 51, 51, 32, 32, 32, 32, 32, 32,
	                               32, 34, 36, 38, 40, 42, 42, 40, 38, 36, 34, 32, 32, 30, 28, 26, 24, 22};
	std::vector<int> theirs(ours.begin(), ours.begin() + 36);
	for (const int v : {32, 35, 38, 41, 44, 47, 47, 48, 49, 50, 51, 52, 52, 50, 48, 46, 44, 42}) {
		theirs.push_back(v);
	}
	// Our card hears a volume change through a ramp that stops at its limit,
	// the high byte of the new volume; a volume that stays, or changes
	// within the high byte, is written whole.
	auto card_level = [&](int k) {
		const std::uint16_t now = music::VolumeTable[static_cast<std::size_t>(ours[static_cast<std::size_t>(k)])];
		const std::uint16_t before =
		    music::VolumeTable[static_cast<std::size_t>(ours[static_cast<std::size_t>(k - 1)])];
		const std::uint32_t v12 = (now >> 8) == (before >> 8) ? now >> 4 : (now >> 8) << 4;
		return static_cast<double>(platform::gf1::SideGain(v12, 6) + platform::gf1::SideGain(v12, 9));
	};
	auto decibels = [](double ratio) { return 20 * std::log10(ratio); };
	// The reference is tick 1, with the note's volume written whole.
	const double our_full = CycleRms(r.ours.Tick(1));
	const double their_full = CycleRms(r.theirs.Tick(1));
	for (int k = 2; k < static_cast<int>(ours.size()); ++k) {
		// A volume step at 63 is 0.12 dB on our card; the level of a steady
		// tone over whole cycles is good to a hundredth of that.
		EXPECT_NEAR(decibels(CycleRms(r.ours.Tick(k)) / our_full), decibels(card_level(k) / card_level(1)), 0.04)
		    << "our tick " << k << ", volume " << ours[static_cast<std::size_t>(k)];
		EXPECT_NEAR(CycleRms(r.theirs.Tick(k)) / their_full * 63, theirs[static_cast<std::size_t>(k)], 0.4)
		    << "their tick " << k;
	}
}

// Where the signal's changes start and end: spans of activity in the
// sample-to-sample difference (ours holds a cut voice at a constant level,
// theirs silences it; neither changes).
struct Span {
	double start_s;
	double end_s;
};
std::vector<Span> ActivitySpans(const Render& r)
{
	std::vector<int> diff(r.mono.size(), 0);
	for (std::size_t i = 1; i < r.mono.size(); ++i) {
		diff[i] = r.mono[i] - r.mono[i - 1];
	}
	int peak = 0;
	for (const int d : diff) {
		peak = std::max(peak, std::abs(d));
	}
	const int threshold = std::max(1, peak / 10);
	const auto gap = static_cast<std::size_t>(0.006 * r.rate);
	std::vector<Span> spans;
	std::size_t last = 0;
	bool open = false;
	for (std::size_t i = 0; i < diff.size(); ++i) {
		if (std::abs(diff[i]) < threshold) {
			continue;
		}
		if (!open || i - last > gap) {
			if (open) {
				spans.back().end_s = static_cast<double>(last) / r.rate;
			}
			spans.push_back({static_cast<double>(i) / r.rate, 0});
			open = true;
		}
		last = i;
	}
	if (open) {
		spans.back().end_s = static_cast<double>(last) / r.rate;
	}
	return spans;
}

// Retrigger, delay and cut, and the song-position effects: the notes start
// (and a cut note ends) at the same times, counted from the first note,
// within 3 ms (our ticks reach the card on whole timer interrupts of 1 ms).
void ExpectSameOnsets(const BothRenders& r, std::size_t count, bool compare_last_end)
{
	const std::vector<Span> ours = ActivitySpans(r.ours);
	const std::vector<Span> theirs = ActivitySpans(r.theirs);
	ASSERT_EQ(ours.size(), count);
	ASSERT_EQ(theirs.size(), count);
	for (std::size_t i = 1; i < count; ++i) {
		EXPECT_NEAR(ours[i].start_s - ours[0].start_s, theirs[i].start_s - theirs[0].start_s, 0.003) << "note " << i;
	}
	if (compare_last_end) {
		EXPECT_NEAR(ours.back().end_s - ours[0].start_s, theirs.back().end_s - theirs[0].start_s, 0.003);
	}
}

TEST_F(EffectRenders, RetriggerDelayAndCut)
{
	// Bursts at ticks 0 and 3 (E93), 14 (ED2), 24, 26 and 28 (E92), and a
	// held sine from tick 36 cut at tick 38 (EC2).
	const BothRenders r = RenderBoth(
	    OneChannel(
	        {{2, 214, 0xE, 0x93}, {}, {2, 214, 0xE, 0xD2}, {}, {2, 214, 0xE, 0x92}, {}, {1, 428, 0xE, 0xC2}, {}, {}}),
	    1.2);
	ExpectSameOnsets(r, 7, true);
	const std::vector<Span> ours = ActivitySpans(r.ours);
	EXPECT_NEAR(ours[6].end_s - ours[0].start_s, 38 * r.ours.tick_s, 0.003);
}

TEST_F(EffectRenders, SpeedTempoBreakAndJump)
{
	FixtureModule m = OneChannel({});
	m.Song(3, 0, {0, 1, 2});
	const Cell burst{2, 214};
	m.Put(0, 0, 0, burst).Put(0, 1, 0, Cell{0, 0, 0xF, 0x03}).Put(0, 2, 0, burst);
	m.Put(0, 3, 0, burst).Put(0, 3, 1, Cell{0, 0, 0xD, 0x02}); // on to row 2 of the next pattern
	m.Put(1, 2, 0, Cell{2, 214, 0xF, 0x78});                   // 48 ticks a second, 120 BPM
	m.Put(1, 3, 0, burst).Put(1, 4, 0, burst).Put(1, 4, 1, Cell{0, 0, 0xB, 0x02});
	m.Put(2, 0, 0, burst).Put(2, 1, 0, burst).Put(2, 2, 0, Cell{0, 0, 0xC, 0});
	const BothRenders r = RenderBoth(m, 0.7);
	ExpectSameOnsets(r, 8, false);
}

// A tempo that is no whole number of ticks a second: F40 asks for 64 x 2 / 5
// = 25.6, ours plays floor of it, 25 ticks a second, theirs 25.6.
TEST_F(EffectRenders, TempoInWholeTicksPerSecond)
{
	FixtureModule m = OneChannel({});
	m.Put(0, 0, 0, Cell{2, 214, 0xF, 0x01}).Put(0, 0, 1, Cell{0, 0, 0xF, 0x40});
	for (int row = 1; row < 8; ++row) {
		m.Put(0, row, 0, Cell{2, 214});
	}
	const BothRenders r = RenderBoth(m, 0.5);
	const std::vector<Span> ours = ActivitySpans(r.ours);
	const std::vector<Span> theirs = ActivitySpans(r.theirs);
	ASSERT_GE(ours.size(), 8u);
	ASSERT_GE(theirs.size(), 8u);
	// The first interval after F40 starts from what the accumulator held: count from the second note.
	EXPECT_NEAR((ours[7].start_s - ours[1].start_s) / 6, 1.0 / 25 * 1000 / (1193182.0 / 1193), 0.0005);
	EXPECT_NEAR((theirs[7].start_s - theirs[1].start_s) / 6, 1.0 / 25.6, 0.0005);
}

} // namespace
} // namespace music_test
