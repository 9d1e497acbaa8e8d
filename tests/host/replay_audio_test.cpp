#include "host/output/frame_hash.h"
#include "host/output/wav_writer.h"
#include "host/replay/trace.h"
#include "tests/support/test_pc.h"

#include "tests/support/temp_path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace frontends {
namespace {

// The example register program: a 32-byte square wave uploaded through the
// DRAM port, voice 0 looping it at one sample per output frame (14 voices:
// 44100 Hz, so 1378.1 Hz), then at twice the step, then at a card volume one
// exponent step lower.
std::string ToneTrace()
{
	std::ifstream in(std::string(QOLM_SOURCE_DIR) + "/examples/tone.trace");
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Segment {
	double frequency;
	double peak;
};

// Pitch from rising zero crossings and the peak level, over the left
// channel of 48 kHz frames [from, to).
Segment Measure(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t to)
{
	int crossings = 0;
	double peak = 0;
	for (std::size_t f = from + 1; f < to; ++f) {
		const int a = samples[(f - 1) * 2];
		const int b = samples[f * 2];
		crossings += a < 0 && b >= 0;
		peak = std::max(peak, std::abs(static_cast<double>(b)));
	}
	return {crossings * 48000.0 / static_cast<double>(to - from), peak};
}

TEST(ReplayAudioTest, ARegisterProgramPlaysIntoTheWavFile)
{
	const std::filesystem::path wav_path = test_support::TempPath("tone.wav");
	{
		platform::Pc pc{test_support::TestPcConfig()};
		host::WavWriter wav(wav_path);
		pc.gf1().SetAudioSink(&wav);
		std::ostringstream out;
		RunTrace(pc, ParseTrace(ToneTrace()), out);
		pc.gf1().FlushAudio();
		wav.Finish();
	}
	std::ifstream in(wav_path, std::ios::binary);
	const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
	ASSERT_GT(bytes.size(), 44u);
	std::vector<std::int16_t> samples((bytes.size() - 44) / 2);
	std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
	const std::size_t frames = samples.size() / 2;
	ASSERT_NEAR(static_cast<double>(frames), 1.5 * 48000, 48000 * 0.01);
	// Each half-second segment, away from the changes.
	const Segment low = Measure(samples, 2400, 21600);
	const Segment high = Measure(samples, 26400, 45600);
	const Segment quiet = Measure(samples, 50400, 69600);
	EXPECT_NEAR(low.frequency, 44100.0 / 32, 15);
	EXPECT_NEAR(high.frequency, 2 * 44100.0 / 32, 15);
	EXPECT_GT(low.peak, 1000);
	EXPECT_NEAR(quiet.peak / high.peak, 0.5, 0.05);
}

// The card's own output for the example, before any resampling: a change to
// the voices, the volume and pan laws or the mixer shows here first.
TEST(ReplayAudioTest, TheExamplesSoundIsUnchanged)
{
	struct Capture : platform::AudioSink {
		void OnAudio(const std::int16_t* stereo, std::size_t frames, double) override
		{
			samples.insert(samples.end(), stereo, stereo + frames * 2);
		}
		std::vector<std::int16_t> samples;
	};
	platform::Pc pc{test_support::TestPcConfig()};
	Capture capture;
	pc.gf1().SetAudioSink(&capture);
	std::ostringstream out;
	RunTrace(pc, ParseTrace(ToneTrace()), out);
	pc.gf1().FlushAudio();
	std::vector<std::uint8_t> bytes(capture.samples.size() * 2);
	for (std::size_t i = 0; i < capture.samples.size(); ++i) {
		const auto sample = static_cast<std::uint16_t>(capture.samples[i]);
		bytes[i * 2] = static_cast<std::uint8_t>(sample);
		bytes[i * 2 + 1] = static_cast<std::uint8_t>(sample >> 8);
	}
	EXPECT_EQ(capture.samples.size() / 2, 66194u); // the trace's 1.5 s at 44100 Hz
	EXPECT_EQ(host::HashHex(host::Fnv1a64(bytes.data(), bytes.size())), "19d994bcb863c153");
}

} // namespace
} // namespace frontends
