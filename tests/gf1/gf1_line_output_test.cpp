#include "platform/gf1/line_output.h"
#include "tests/gf1/gf1_card.h"
#include "tests/support/test_pc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

namespace gf1_test {
namespace {

using platform::PicosPerMilli;

TEST(Gf1LineOutput, AHeldSampleDecaysToSilence)
{
	// A stopped voice held on +64 at full volume: the DAC holds 8192, the
	// line output starts there and falls with the coupling capacitor's
	// 32 ms time constant.
	platform::Pc pc{test_support::TestPcConfig()};
	Capture line;
	Card card(pc);
	card.Init();
	card.Upload(0x20000, std::vector<std::int8_t>(17, 64));
	pc.gf1().SetAudioSink(&line);
	card.Play(0, {.start = 0x20000, .end = 0x20010, .current = 0x20000, .volume = 0xF000, .pan = 0, .mode = 0x03});
	pc.gf1().FlushAudio();
	line.Clear();
	card.RunFor(400 * PicosPerMilli);
	const std::vector<int> left = line.Left();
	const std::size_t per_ms = 31; // 30870 Hz
	EXPECT_GT(left.front(), 8100);
	EXPECT_NEAR(left[32 * per_ms], 8192 * std::exp(-1.0), 8192 * 0.03);
	EXPECT_LE(std::abs(left.back()), 1);
}

// The level of a sine through the filter, in dB, once it has settled.
double ResponseDb(double frequency_hz, double rate_hz)
{
	platform::gf1::LineOutput output;
	output.SetRate(rate_hz);
	const double amplitude = 20000;
	const int settle = static_cast<int>(rate_hz); // a second
	const int measure = static_cast<int>(rate_hz);
	double in_power = 0;
	double out_power = 0;
	for (int n = 0; n < settle + measure; ++n) {
		const double x = amplitude * std::sin(2 * std::numbers::pi * frequency_hz * n / rate_hz);
		const auto dac = static_cast<std::int16_t>(std::lround(x));
		std::int16_t stereo[2] = {dac, 0};
		output.Filter(stereo, 1);
		const double y = stereo[0];
		if (n >= settle) {
			in_power += static_cast<double>(dac) * dac;
			out_power += y * y;
		}
	}
	return 10 * std::log10(out_power / in_power);
}

TEST(Gf1LineOutput, PassesTheMusicAndCutsBelowFiveHertz)
{
	struct Case {
		double frequency_hz;
		double db;
	};
	for (const double rate : {30870.0, 44100.0, 19293.75}) {
		for (const Case c : {Case{5, -3.01}, Case{20, -0.263}, Case{40, -0.067}, Case{1000, 0}, Case{9000, 0}}) {
			EXPECT_NEAR(ResponseDb(c.frequency_hz, rate), c.db, 0.01) << c.frequency_hz << " Hz at " << rate;
		}
	}
}

// The filter keeps its state across calls: a loud signal that overshoots
// and saturates gives the same integers in one call, frame by frame, and in
// uneven pieces.
TEST(Gf1LineOutput, GivesTheSameIntegersHoweverTheFramesAreSplit)
{
	std::vector<std::int16_t> in;
	for (int n = 0; n < 3001; ++n) {
		in.push_back(static_cast<std::int16_t>((n / 40) % 2 ? 32767 : -32768));
		in.push_back(static_cast<std::int16_t>(std::lround(12000 * std::sin(0.05 * n))));
	}
	auto filtered = [&in](std::size_t piece) {
		platform::gf1::LineOutput output;
		output.SetRate(44100);
		std::vector<std::int16_t> out = in;
		for (std::size_t at = 0; at < out.size() / 2; at += piece) {
			output.Filter(out.data() + 2 * at, std::min(piece, out.size() / 2 - at));
		}
		return out;
	};
	const std::vector<std::int16_t> whole = filtered(in.size());
	EXPECT_GT(std::count(whole.begin(), whole.end(), 32767) + std::count(whole.begin(), whole.end(), -32768), 50);
	for (const std::size_t piece : {1, 127, 700}) {
		EXPECT_TRUE(filtered(piece) == whole) << piece;
	}
}

} // namespace
} // namespace gf1_test
