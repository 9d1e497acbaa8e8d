#pragma once

#include <array>
#include <cstdint>

namespace music {

// Half a sine wave in 32 steps, 0..255: entry i is 255 x sin(pi x i / 32)
// to the nearest integer. The vibrato's sign comes from the phase's bit 7.
inline constexpr std::array<std::uint8_t, 32> VibratoSine = {
    0,   25,  50,  74,  98,  120, 142, 162, 180, 197, 212, 225, 236, 244, 250, 254,
    255, 254, 250, 244, 236, 225, 212, 197, 180, 162, 142, 120, 98,  74,  50,  25,
};

} // namespace music
