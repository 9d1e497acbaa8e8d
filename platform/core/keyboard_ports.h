#pragma once

#include <cstdint>

namespace platform::keyboard {

// The keyboard controller's data port: the last make or break code.
inline constexpr std::uint16_t DataPort = 0x60;

} // namespace platform::keyboard
