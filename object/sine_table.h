#pragma once

#include <array>
#include <cstdint>

namespace object {

// sin(a degrees) scaled by 32767 for a = 0..449, so that the cosine of any
// angle 0..359 is the entry 90 further on.
inline constexpr int SineTableEntries = 450;
using SineTableType = std::array<std::int32_t, SineTableEntries>;
const SineTableType& SineTable();

} // namespace object
