#include "tests/fuzz/hardware_program.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace fuzz {
namespace {

// The fuzz target over a fixed set of pseudo-random programs, so every test
// run (and the sanitizer build) covers it without a fuzzing engine: each runs
// to its end, forms only well-formed frames, and runs the same way twice.
TEST(HardwareProgram, RandomProgramsRunWithoutFaultAndAlike)
{
	std::mt19937 random(1995);
	std::uint64_t frames = 0;
	std::uint64_t audio_frames = 0;
	for (int program = 0; program < 300; ++program) {
		std::vector<std::uint8_t> bytes(64 + random() % 512);
		for (std::uint8_t& b : bytes) {
			b = static_cast<std::uint8_t>(random());
		}
		const HardwareProgramResult first = RunHardwareProgram(bytes.data(), bytes.size());
		EXPECT_EQ(first.malformed_frames, 0u) << "program " << program;
		if (program % 10 == 0) {
			EXPECT_EQ(RunHardwareProgram(bytes.data(), bytes.size()), first) << "program " << program;
		}
		frames += first.frames;
		audio_frames += first.audio_frames;
	}
	// The programs reach the display and the sound card's output.
	EXPECT_GT(frames, 300u);
	EXPECT_GT(audio_frames, 0u);
}

} // namespace
} // namespace fuzz
