#include "tests/gf1/gf1_card.h"
#include "tests/support/note_onsets.h"
#include "tests/support/test_pc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

namespace gf1_test {
namespace {

using platform::PicosPerMilli;

constexpr std::uint32_t Wave = 0x10000;
constexpr int Cycle = 64;

struct PitchCase {
	int voices;
	std::uint16_t frequency;
};

void PrintTo(const PitchCase& c, std::ostream* out)
{
	*out << c.voices << " voices, frequency control " << std::hex << c.frequency;
}

class PitchTest : public ::testing::TestWithParam<PitchCase> {};

TEST_P(PitchTest, LoopedCyclePlaysAtOutputRateTimesStep)
{
	const PitchCase c = GetParam();
	platform::Pc pc{test_support::TestPcConfig()};
	Card card(pc);
	card.Init(c.voices);
	card.Upload(Wave, SineCycle(Cycle, 100));
	card.Play(0, {.start = Wave, .end = Wave + Cycle, .current = Wave, .frequency = c.frequency});
	card.StartCapture();
	card.RunFor(500 * PicosPerMilli);

	const double rate = 617400.0 / c.voices;
	ASSERT_FALSE(card.capture.blocks.empty());
	EXPECT_DOUBLE_EQ(card.capture.blocks.front().rate_hz, rate);
	// Half a second of output at the chip's rate.
	EXPECT_NEAR(static_cast<double>(card.capture.samples.size() / 2), rate / 2, 1.0);
	// Bit 0 of the frequency control is dropped: the step is FC[15:1] / 512.
	const double expected = rate * (c.frequency >> 1) / 512.0 / Cycle;
	EXPECT_NEAR(test_support::ZeroCrossingFrequency(card.capture.Left(), rate), expected, expected * 2e-4)
	    << c.voices << " voices, FC " << c.frequency;
}

INSTANTIATE_TEST_SUITE_P(Gf1, PitchTest,
                         ::testing::Values(PitchCase{14, 0x0400}, PitchCase{14, 0x0116}, PitchCase{14, 0x0AAB},
                                           PitchCase{20, 0x0400}, PitchCase{20, 0x0116}, PitchCase{20, 0x0AAB},
                                           PitchCase{20, 0x0045}),
                         [](const ::testing::TestParamInfo<PitchCase>& p) {
	                         char name[32];
	                         std::snprintf(name, sizeof name, "voices%d_fc%04X", p.param.voices, p.param.frequency);
	                         return std::string(name);
                         });

TEST(Gf1Voice, InterpolatesLinearlyBetweenNeighbouringSamples)
{
	// A two-byte loop 0, 64 stepped by a quarter sample per frame: the
	// output climbs and falls in quarters of 64 x 256, at volume FFFh.
	platform::Pc pc{test_support::TestPcConfig()};
	Card card(pc);
	card.Init();
	card.Upload(Wave, {0, 64, 0});
	card.StartCapture();
	card.Play(0, {.start = Wave, .end = Wave + 2, .current = Wave, .frequency = 0x0100});
	card.RunFor(1 * PicosPerMilli);
	const std::vector<int> left = card.capture.Left();
	const int quarters[] = {0, 1, 2, 3, 4, 3, 2, 1, 0, 1, 2, 3, 4, 3, 2, 1};
	ASSERT_GE(left.size(), std::size(quarters));
	for (std::size_t n = 0; n < std::size(quarters); ++n) {
		EXPECT_EQ(left[n], (quarters[n] * 16 * 256 * 511) >> 9) << "frame " << n;
	}
}

TEST(Gf1Voice, OneShotStopsAtItsEndAndHoldsItsLastSample)
{
	platform::Pc pc{test_support::TestPcConfig()};
	Card card(pc);
	card.Init();
	std::vector<std::int8_t> ramp_wave;
	for (int i = 0; i < 100; ++i) {
		ramp_wave.push_back(static_cast<std::int8_t>(i));
	}
	ramp_wave.push_back(99); // repeats the last byte, as the loader stores it
	card.Upload(Wave, ramp_wave);
	card.Play(0, {.start = Wave, .end = Wave + 99, .current = Wave, .mode = 0x00});

	// One sample per frame: the frame that would pass byte 99 stops it.
	card.RunFrames(99);
	EXPECT_EQ(card.Read8(0x80) & 0x01, 0);
	card.RunFrames(1);
	EXPECT_EQ(card.Read8(0x80) & 0x01, 1);
	EXPECT_EQ(card.ReadLocation(), (Wave + 99) << 9);

	// It stays there, playing its last sample as a constant level.
	card.StartCapture();
	card.RunFor(5 * PicosPerMilli);
	EXPECT_EQ(card.ReadLocation(), (Wave + 99) << 9);
	const std::vector<int> left = card.capture.Left();
	ASSERT_FALSE(left.empty());
	EXPECT_TRUE(std::all_of(left.begin(), left.end(), [&](int s) { return s == left.back(); }));
	EXPECT_EQ(left.back(), (99 * 256 * 511) >> 9); // volume FFFh: gain 511/512
}

// The largest step between neighbouring output samples, past the first `skip`.
int LargestStep(const std::vector<int>& s, std::size_t skip)
{
	int largest = 0;
	for (std::size_t i = skip + 1; i < s.size(); ++i) {
		largest = std::max(largest, std::abs(s[i] - s[i - 1]));
	}
	return largest;
}

TEST(Gf1Voice, LoopWrapsWithoutDiscontinuity)
{
	// A cosine at an uneven step, so the wraps land at every fraction. With
	// the guard byte the wrap is as smooth as the rest of the wave; without
	// it the interpolation towards byte `end` (zero) jumps.
	const std::vector<std::int8_t> wave = SineCycle(Cycle, 120, true, 0.25);
	int steepest = 0;
	for (std::size_t k = 1; k < wave.size(); ++k) {
		steepest = std::max(steepest, std::abs(wave[k] - wave[k - 1]));
	}
	auto largest_step = [](bool guard) {
		platform::Pc pc{test_support::TestPcConfig()};
		Card card(pc);
		card.Init();
		card.Upload(Wave, SineCycle(Cycle, 120, guard, 0.25));
		card.Play(0, {.start = Wave, .end = Wave + Cycle, .current = Wave, .frequency = 0x0A37});
		card.StartCapture();
		card.RunFor(50 * PicosPerMilli);
		return LargestStep(card.capture.Left(), 8);
	};
	// At 2.553 samples per frame the interpolated wave moves by at most its
	// steepest byte-to-byte change times the step per frame.
	const int bound = steepest * 256 * 1307 / 512 + 1;
	EXPECT_LE(largest_step(true), bound);
	EXPECT_GT(largest_step(false), bound);
}

TEST(Gf1Voice, LoopKeepsTheOvershoot)
{
	// A loop of 10 bytes stepped by 3 samples: after 4 frames the position
	// passes the end by 2 and goes on 2 past the start.
	platform::Pc pc{test_support::TestPcConfig()};
	Card card(pc);
	card.Init();
	card.Play(0, {.start = Wave, .end = Wave + 10, .current = Wave, .frequency = 0x0C00});
	card.RunFrames(4);
	EXPECT_EQ(card.ReadLocation(), (Wave + 2) << 9);
	card.RunFrames(3);
	EXPECT_EQ(card.ReadLocation(), (Wave + 1) << 9);
}

// Voice control 18h loops back and forth: a position past the end or the
// start is mirrored into the loop and the direction turns.
TEST(Gf1Voice, BidirectionalLoopTurnsAtBothEnds)
{
	platform::Pc pc{test_support::TestPcConfig()};
	Card card(pc);
	card.Init();
	card.Play(0, {.start = Wave, .end = Wave + 10, .current = Wave, .frequency = 0x0C00, .mode = 0x18});
	struct Step {
		int frames;
		std::uint32_t at;
		bool backward;
	};
	// 3 a frame: 12 turns at the end to 8; 8, 5, 2, then -1 turns at the start to 1.
	for (const Step s :
	     {Step{4, Wave + 8, true}, Step{2, Wave + 2, true}, Step{1, Wave + 1, false}, Step{2, Wave + 7, false}}) {
		card.RunFrames(s.frames);
		EXPECT_EQ(card.ReadLocation(), s.at << 9);
		card.Select(0);
		EXPECT_EQ((card.Read8(0x80) & 0x40) != 0, s.backward);
	}
}

TEST(Gf1Voice, CurrentLocationReadsBackExactlyWhilePlaying)
{
	platform::Pc pc{test_support::TestPcConfig()};
	Card card(pc);
	card.Init();
	// 1.5 samples per frame (bit 0 of FC is dropped), from byte 1234h.
	card.Play(0, {.start = Wave, .end = Wave + 0x8000, .current = Wave + 0x1234, .frequency = 0x0601});
	const std::uint32_t origin = (Wave + 0x1234) << 9;
	std::uint32_t played = 0;
	for (const std::uint32_t frames : {1u, 7u, 100u, 3000u}) {
		card.RunFrames(frames);
		played += frames;
		EXPECT_EQ(card.ReadLocation(), origin + played * 0x300u) << played << " frames";
	}

	// The player's own 16-bit form of the position.
	const std::uint32_t high = card.Read16(0x8A);
	const std::uint32_t low = card.Read16(0x8B);
	EXPECT_EQ(((high << 7) | (low >> 9)) & 0xFFFF, ((Wave + 0x1234 + 3108u * 3 / 2) & 0xFFFF));
}

TEST(Gf1Voice, StoppedVoiceStaysPut)
{
	platform::Pc pc{test_support::TestPcConfig()};
	Card card(pc);
	card.Init();
	card.Play(0, {.start = Wave, .end = Wave + 0x1000, .current = Wave});
	card.RunFrames(10);
	card.Select(0);
	card.Write8(0x00, 0x03);
	const std::uint32_t at = card.ReadLocation();
	card.RunFrames(100);
	EXPECT_EQ(card.ReadLocation(), at);
	EXPECT_EQ(card.Read8(0x80) & 0x03, 0x03);
	// A second identical write (drivers write control twice) changes nothing.
	card.Write8(0x00, 0x03);
	EXPECT_EQ(card.ReadLocation(), at);
}

} // namespace
} // namespace gf1_test
