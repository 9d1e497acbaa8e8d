#include "tests/fuzz/hardware_program.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace fuzz {
namespace {

// The fuzz target over a fixed set of pseudo-random programs, so every test
// run (and the sanitizer build) covers it without a fuzzing engine.
TEST(HardwareProgram, RandomProgramsRunWithoutFault)
{
	std::mt19937 random(1995);
	for (int program = 0; program < 300; ++program) {
		std::vector<std::uint8_t> bytes(64 + random() % 512);
		for (std::uint8_t& b : bytes) {
			b = static_cast<std::uint8_t>(random());
		}
		RunHardwareProgram(bytes.data(), bytes.size());
	}
}

} // namespace
} // namespace fuzz
