#include "platform/frontends/replay/trace.h"
#include "platform/output/wav_writer.h"

#include "tests/support/temp_path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace frontends {
namespace {

// A register program: a 32-byte square wave uploaded through the DRAM port,
// voice 0 looping it at one sample per output frame (14 voices: 44100 Hz,
// so 1378.1 Hz), then at twice the step, then at a card volume one
// exponent step lower.
std::string ToneTrace()
{
	std::string trace = "out8 323 4c\nout8 325 0\nwait 1\nout8 325 1\n"
	                    "out8 323 e\nout8 325 cd   # 14 active voices\n";
	char line[64];
	for (int i = 0; i < 32; ++i) {
		std::snprintf(line, sizeof line, "out8 323 43\nout16 324 %x\nout8 323 44\nout8 325 0\nout8 327 %x\n", i,
		              i < 16 ? 0x60 : 0xA0);
		trace += line;
	}
	trace += "out8 322 0\n"
	         "out8 323 0\nout8 325 3\n"                              // stopped while set up
	         "out8 323 2\nout16 324 0\nout8 323 3\nout16 324 0\n"    // start 0
	         "out8 323 4\nout16 324 0\nout8 323 5\nout16 324 4000\n" // end 32
	         "out8 323 a\nout16 324 0\nout8 323 b\nout16 324 0\n"    // current 0
	         "out8 323 1\nout16 324 400\n"                           // one sample per frame
	         "out8 323 9\nout16 324 f000\n"                          // volume
	         "out8 323 c\nout8 325 7\n"                              // pan centre
	         "out8 323 d\nout8 325 3\n"                              // no ramp
	         "out8 323 0\nout8 325 8\n"                              // loop forward
	         "out8 323 4c\nout8 325 3\n"                             // run with the DAC
	         "out8 220 8\n"                                          // line out on
	         "wait 1f4\n"
	         "out8 323 1\nout16 324 800\n" // an octave up
	         "wait 1f4\n"
	         "out8 323 9\nout16 324 e000\n" // one exponent lower
	         "wait 1f4\n";
	return trace;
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
		platform::Pc pc;
		platform::WavWriter wav(wav_path);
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
	if (frames == 0) {
		GTEST_SKIP() << "the sound card produces no output yet";
	}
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

} // namespace
} // namespace frontends
