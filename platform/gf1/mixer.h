#pragma once

#include "platform/gf1/dram.h"
#include "platform/gf1/voice.h"

#include <cstddef>
#include <cstdint>

namespace platform::gf1 {

// Output of one voice in one frame, per side, before the sum.
struct SideSample {
	std::int32_t left = 0;
	std::int32_t right = 0;
};

// The interpolated sample of a voice at its current location as a signed
// 16-bit value: linear between the sample under the location and the next
// one, weighted by the top 8 of the 9 fraction bits.
std::int32_t InterpolatedSample(const Voice& voice, const Dram& dram);

// What an idle voice (wave and ramp both stopped) adds to every frame: the
// chip keeps mixing it, and its output is constant, so it is computed once.
SideSample IdleOutput(const Voice& voice, const Dram& dram);

// Mixes `frames` frames of voice number `index` into the accumulators,
// advancing its wave and ramp frame by frame. Each frame's output is taken
// at the location and volume before that frame's update. `first_frame`
// counts frames since the chip left reset (it paces slow ramps).
void MixVoice(Voice& voice, int index, const Dram& dram, std::uint64_t first_frame, std::int32_t* left,
              std::int32_t* right, std::size_t frames);

} // namespace platform::gf1
