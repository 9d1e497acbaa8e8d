#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

// What a run formed: its frames, the ones whose size and pixel count
// disagree, a hash over every frame and sample, and where the clock ended.
struct HardwareProgramResult {
	std::uint64_t frames = 0;
	std::uint64_t malformed_frames = 0;
	std::uint64_t audio_frames = 0;
	std::uint64_t output_hash = 0;
	std::int64_t end_time = 0;
	bool operator==(const HardwareProgramResult&) const = default;
};

// Runs arbitrary bytes as a program of port writes and reads, video stores,
// BIOS calls and waits on a fresh PC, then lets frames and audio form. Any
// byte string must run to its end without a fault, form only well-formed
// frames, and give the same result every time.
HardwareProgramResult RunHardwareProgram(const std::uint8_t* data, std::size_t size);

} // namespace fuzz
