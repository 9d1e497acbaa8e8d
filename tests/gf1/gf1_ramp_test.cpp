#include "tests/gf1/gf1_card.h"
#include "tests/support/test_pc.h"

#include <gtest/gtest.h>

namespace gf1_test {
namespace {

struct RampCase {
	const char* name;
	std::uint8_t rate;
	std::uint16_t from;     // current volume register image
	std::uint8_t start;     // ramp start (lower limit) register
	std::uint8_t end;       // ramp end (upper limit) register
	std::uint8_t direction; // volume control: 00h up, 40h down
	std::int64_t frames;    // frames until the ramp rests at its limit
};

void PrintTo(const RampCase& c, std::ostream* out)
{
	*out << c.name;
}

class RampTest : public ::testing::TestWithParam<RampCase> {};

TEST_P(RampTest, ReachesTheLimitExactlyAndStops)
{
	const RampCase c = GetParam();
	platform::Pc pc{test_support::TestPcConfig()};
	Card card(pc);
	card.Init();
	card.Select(3);
	card.Write8(0x06, c.rate);
	card.Write16(0x09, c.from);
	card.Write8(0x07, c.start);
	card.Write8(0x08, c.end);
	card.Write8(0x0D, c.direction);

	const int limit = (c.direction ? c.start : c.end) << 4;
	card.RunFrames(c.frames - 1);
	const int before = card.Read16(0x89) >> 4;
	EXPECT_NE(before, limit);
	EXPECT_EQ(card.Read8(0x8D) & 0x01, 0) << "still running one frame early";
	card.RunFrames(1);
	EXPECT_EQ(card.Read16(0x89) >> 4, limit);
	EXPECT_EQ(card.Read8(0x8D) & 0x01, 0x01) << "stopped at the limit";
	card.RunFrames(600);
	EXPECT_EQ(card.Read16(0x89) >> 4, limit) << "stays there";
}

// Rate 3Fh moves 63 volume units every frame: the player's ramps between
// channel volumes 20 and 30 (C7E0h/D0C0h) and between its silence (4E20h)
// and volume 40 (D550h).
INSTANTIATE_TEST_SUITE_P(
    Gf1, RampTest,
    ::testing::Values(RampCase{"up_C7E_to_D00", 0x3F, 0xC7E0, 0xC7, 0xD0, 0x00, 3},        // 130 units
                      RampCase{"down_D0C_to_C70", 0x3F, 0xD0C0, 0xC7, 0xD0, 0x40, 3},      // 156 units
                      RampCase{"up_silence_to_D50", 0x3F, 0x4E20, 0x4E, 0xD5, 0x00, 35},   // 2158 units
                      RampCase{"down_D55_to_silence", 0x3F, 0xD550, 0x4E, 0xD5, 0x40, 35}, // 2165 units
                      RampCase{"up_full_range", 0x3F, 0x0000, 0x00, 0xFF, 0x00, 65},       // 4080 units
                      RampCase{"exact_multiple", 0x3F, 0x8000, 0x80, 0xBF, 0x00, 16},      // 16 x 63 units
                      RampCase{"one_step", 0x3F, 0x8000, 0x80, 0x83, 0x00, 1},             // 48 units
                      // One unit every 8th frame; voice 3 steps on frames 3, 11, 19, ...
                      // counted from the release of reset, and the reset ends before
                      // the first frame: the 16th step is frame 3 + 15 x 8.
                      RampCase{"every_8th_frame", 0x41, 0x8000, 0x80, 0x81, 0x00, 124}),
    [](const ::testing::TestParamInfo<RampCase>& p) { return std::string(p.param.name); });

TEST(Gf1Ramp, StoppedRampFreezesTheVolume)
{
	platform::Pc pc{test_support::TestPcConfig()};
	Card card(pc);
	card.Init();
	card.Select(0);
	card.Write8(0x06, 0x3F);
	card.Write16(0x09, 0x4E20);
	card.Write8(0x07, 0x4E);
	card.Write8(0x08, 0xD5);
	card.Write8(0x0D, 0x00);
	card.RunFrames(10);
	card.Write8(0x0D, 0x03);
	EXPECT_EQ(card.Read16(0x89) >> 4, 0x4E2 + 10 * 63);
	card.RunFrames(50);
	EXPECT_EQ(card.Read16(0x89) >> 4, 0x4E2 + 10 * 63);
}

TEST(Gf1Ramp, RampStartedPastItsLimitStopsWithoutAJump)
{
	// Ramping up toward D0h from a volume above it leaves the volume alone.
	platform::Pc pc{test_support::TestPcConfig()};
	Card card(pc);
	card.Init();
	card.Select(0);
	card.Write8(0x06, 0x3F);
	card.Write16(0x09, 0xE000);
	card.Write8(0x07, 0x40);
	card.Write8(0x08, 0xD0);
	card.Write8(0x0D, 0x00);
	card.RunFrames(1);
	EXPECT_EQ(card.Read16(0x89), 0xE000);
	EXPECT_EQ(card.Read8(0x8D) & 0x01, 0x01);
}

TEST(Gf1Ramp, LoopingRampCarriesItsOvershoot)
{
	platform::Pc pc{test_support::TestPcConfig()};
	Card card(pc);
	card.Init();
	card.Select(0);
	card.Write8(0x06, 0x3F);
	card.Write16(0x09, 0x8000);
	card.Write8(0x07, 0x80);
	card.Write8(0x08, 0x84);
	card.Write8(0x0D, 0x08); // loop, upward
	card.RunFrames(2);       // 800h + 126 passes 840h by 62
	EXPECT_EQ(card.Read16(0x89) >> 4, 0x800 + 62);
	card.Write8(0x0D, 0x18); // bidirectional from here on
	card.RunFrames(1);       // 83Eh + 63 passes 840h by 61: turns
	EXPECT_EQ(card.Read16(0x89) >> 4, 0x840 - 61);
	EXPECT_EQ(card.Read8(0x8D) & 0x40, 0x40);
	EXPECT_EQ(card.Read8(0x8D) & 0x01, 0x00);
}

} // namespace
} // namespace gf1_test
