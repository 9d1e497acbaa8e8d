#include "tests/gf1/gf1_card.h"
#include "tests/support/test_pc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace gf1_test {
namespace {

using platform::PicosPerMilli;

constexpr std::uint32_t Level = 0x20000;

// A voice looping over bytes that all hold +64, so each side plays a
// constant level; returns the last frame's (left, right).
std::pair<int, int> ConstantLevel(std::uint16_t volume, std::uint8_t pan)
{
	platform::Pc pc{test_support::TestPcConfig()};
	Card card(pc);
	card.Init();
	card.Upload(Level, std::vector<std::int8_t>(17, 64));
	card.Play(0, {.start = Level, .end = Level + 16, .current = Level, .volume = volume, .pan = pan});
	card.StartCapture();
	card.RunFor(1 * PicosPerMilli);
	const auto& s = card.capture.samples;
	return {s[s.size() - 2], s[s.size() - 1]};
}

TEST(Gf1Mixer, VolumeIsLogarithmicWithALinearMantissa)
{
	// 64 in the high byte is 16384; volume (e << 8) | m scales it by
	// (256 + m) / 512 * 2^(e - 15).
	EXPECT_EQ(ConstantLevel(0xFFF0, 0).first, 16352);
	EXPECT_EQ(ConstantLevel(0xF000, 0).first, 8192);
	EXPECT_EQ(ConstantLevel(0x0000, 0).first, 0);

	struct Ratio {
		std::uint16_t louder, softer;
		double ratio;
	};
	// One exponent step is 6.02 dB; half-way up the mantissa is x1.5; the
	// player's channel volumes 40 and 20 (D55h, C7Eh) are 341/382 x 2 apart.
	for (const Ratio r : {Ratio{0xF000, 0xE000, 2.0}, Ratio{0xC000, 0x8000, 16.0}, Ratio{0xF800, 0xF000, 1.5},
	                      Ratio{0xD550, 0xC7E0, 341.0 / 382.0 * 2.0}}) {
		const double louder = ConstantLevel(r.louder, 0).first;
		const double softer = ConstantLevel(r.softer, 0).first;
		EXPECT_NEAR(louder / softer, r.ratio, r.ratio * 0.002) << std::hex << r.louder << "/" << r.softer;
	}
}

TEST(Gf1Mixer, PanAttenuatesEachSideInTheLogDomain)
{
	struct PanCase {
		std::uint8_t pan;
		double left, right; // gain relative to the unpanned level
	};
	// Pan 7 takes 224 units off the left side (FFFh - E0h = F1Fh: 287/512)
	// and 256 off the right (EFFh: one exponent step down).
	const double full = 16352;
	for (const PanCase c :
	     {PanCase{0, 1.0, 0.0}, PanCase{7, 0.5616, 0.500}, PanCase{8, 0.500, 0.5616}, PanCase{15, 0.0, 1.0}}) {
		const auto [left, right] = ConstantLevel(0xFFF0, c.pan);
		EXPECT_NEAR(left / full, c.left, 0.001) << "pan " << int(c.pan);
		EXPECT_NEAR(right / full, c.right, 0.001) << "pan " << int(c.pan);
	}
}

TEST(Gf1Mixer, VoicesSumAndSaturate)
{
	platform::Pc pc{test_support::TestPcConfig()};
	Card card(pc);
	card.Init();
	card.Upload(Level, std::vector<std::int8_t>(17, 127));
	card.Upload(Level + 0x100, std::vector<std::int8_t>(17, -128));
	// Two voices at full volume: 2 x 32448 clips to 32767.
	card.Play(0, {.start = Level, .end = Level + 16, .current = Level, .pan = 0});
	card.Play(1, {.start = Level, .end = Level + 16, .current = Level, .pan = 0});
	// Two negative ones on the right: clip at -32768.
	card.Play(2, {.start = Level + 0x100, .end = Level + 0x110, .current = Level + 0x100, .pan = 15});
	card.Play(3, {.start = Level + 0x100, .end = Level + 0x110, .current = Level + 0x100, .pan = 15});
	card.StartCapture();
	card.RunFor(1 * PicosPerMilli);
	EXPECT_EQ(card.capture.Left().back(), 32767);
	EXPECT_EQ(card.capture.Right().back(), -32768);

	// One of each on a side: 32448 - 32704.
	card.Select(1);
	card.Write8(0x0C, 15);
	card.Select(3);
	card.Write8(0x0C, 0);
	card.StartCapture();
	card.RunFor(1 * PicosPerMilli);
	EXPECT_EQ(card.capture.Left().back(), -256);
	EXPECT_EQ(card.capture.Right().back(), -256);
}

TEST(Gf1Mixer, OutputNeedsLineOutDacAndRun)
{
	platform::Pc pc{test_support::TestPcConfig()};
	Card card(pc);
	card.Init();
	card.Upload(Level, std::vector<std::int8_t>(17, 64));
	card.Play(0, {.start = Level, .end = Level + 16, .current = Level, .pan = 0});
	auto last_left = [&] {
		card.StartCapture();
		card.RunFor(1 * PicosPerMilli);
		return card.capture.Left().back();
	};
	EXPECT_EQ(last_left(), 16352);
	pc.Out8(MixControlPort, 0x03); // line out off
	EXPECT_EQ(last_left(), 0);
	pc.Out8(MixControlPort, 0x01);
	EXPECT_EQ(last_left(), 16352);
	card.Write8(0x4C, 0x01); // running, DAC off
	EXPECT_EQ(last_left(), 0);
	card.Write8(0x4C, 0x03);
	EXPECT_EQ(last_left(), 16352);
}

TEST(Gf1Mixer, IdleVoicesStillSoundTheirHeldSample)
{
	// A stopped voice keeps playing the sample under its location at its
	// volume, as the chip does; at volume 0 that is silence.
	platform::Pc pc{test_support::TestPcConfig()};
	Card card(pc);
	card.Init();
	card.Upload(Level, std::vector<std::int8_t>(17, 64));
	card.Play(0, {.start = Level, .end = Level + 16, .current = Level, .volume = 0xF000, .pan = 0, .mode = 0x03});
	card.StartCapture();
	card.RunFor(1 * PicosPerMilli);
	EXPECT_EQ(card.capture.Left().back(), 8192);
	card.Select(0);
	card.Write16(0x09, 0x0000);
	card.StartCapture();
	card.RunFor(1 * PicosPerMilli);
	EXPECT_EQ(card.capture.Left().back(), 0);
}

// Uploads two waves, plays them with frequency, volume, ramp and pan
// changes and a change of the number of voices, and returns the output.
Capture RenderProgram()
{
	platform::Pc pc{test_support::TestPcConfig()};
	Card card(pc);
	card.Init();
	card.Upload(0x100, SineCycle(50, 100));
	std::vector<std::int8_t> noise;
	std::uint32_t x = 1;
	for (int i = 0; i < 3000; ++i) {
		x = x * 1103515245u + 12345u;
		noise.push_back(static_cast<std::int8_t>(x >> 24));
	}
	card.Upload(0x40000, noise);
	card.Play(0, {.start = 0x100, .end = 0x132, .current = 0x100, .frequency = 0x0116, .volume = 0xD550, .pan = 3});
	card.Play(1, {.start = 0x40000,
	              .end = 0x40BB8,
	              .current = 0x40000,
	              .frequency = 0x0229,
	              .volume = 0xC000,
	              .pan = 12,
	              .mode = 0x00});
	card.RunFor(20 * PicosPerMilli);
	card.Select(0);
	card.Write16(0x01, 0x0300);
	card.Write8(0x07, 0x4E);
	card.Write8(0x08, 0xD5);
	card.Write8(0x06, 0x3F);
	card.Write8(0x0D, 0x40);
	card.RunFor(7 * PicosPerMilli);
	card.Write8(0x0E, 0xCD); // 14 voices
	card.Write8(0x0D, 0x00);
	card.Select(1);
	card.SetLocation(0x0A, 0x40010);
	card.Write8(0x00, 0x08);
	card.RunFor(30 * PicosPerMilli);
	return card.capture;
}

TEST(Gf1Mixer, SameProgramGivesTheSameOutputBitForBit)
{
	const Capture first = RenderProgram();
	const Capture second = RenderProgram();
	ASSERT_GT(first.samples.size(), 2000u);
	EXPECT_EQ(first.samples, second.samples);
	EXPECT_NE(std::count(first.samples.begin(), first.samples.end(), 0),
	          static_cast<std::ptrdiff_t>(first.samples.size()));

	// Each block has one rate; the change of voice count starts new blocks.
	double frames_20 = 0;
	double frames_14 = 0;
	for (const Capture::Block& b : first.blocks) {
		ASSERT_TRUE(b.rate_hz == 30870.0 || b.rate_hz == 44100.0) << b.rate_hz;
		(b.rate_hz == 30870.0 ? frames_20 : frames_14) += static_cast<double>(b.frames);
	}
	EXPECT_NEAR(frames_14 / 44100.0, 0.030, 0.0001);
	EXPECT_NEAR(frames_20 / 30870.0, 0.027, 0.0001);
}

} // namespace
} // namespace gf1_test
