#pragma once

#include "platform/gf1/dram.h"
#include "platform/gf1/voice.h"
#include "platform/gf1/volume_law.h"

#include <cstddef>
#include <cstdint>

namespace platform::gf1 {

// The linear interpolation's weights are the top 8 of a location's 9
// fraction bits: the next sample's weight out of this.
inline constexpr std::uint32_t WeightOne = 256;

// Steps of at most two samples a frame: eight frames then read within the 16
// bytes from the first one's address.
inline constexpr std::uint32_t NearStepLimit = 2u << Voice::FractionBits;

// The plain loop of an 8-bit voice stepping forward by at most
// NearStepLimit, in vector registers where the processor has them (AVX2,
// and AVX-512 for runs of 32 frames): mixes frames of the `count` from
// `position` into `left` and `right`, each frame's output as the one-frame
// loop gives it. Returns the position after the frames mixed, and moves
// `left`, `right` and `count` past them; the caller mixes the rest (all of
// them without AVX2).
std::uint32_t MixNear8Wide(const Dram& dram, std::uint32_t position, std::uint32_t step, Scale to_left, Scale to_right,
                           std::int32_t*& left, std::int32_t*& right, std::size_t& count);

} // namespace platform::gf1
