#pragma once

#include <cstdint>

namespace platform::pit {

// The interval timer's ports: channel 0 (the counter wired to IRQ 0) and
// the mode register.
inline constexpr std::uint16_t Channel0Port = 0x40;
inline constexpr std::uint16_t ModePort = 0x43;
inline constexpr std::uint16_t PortCount = 4; // 40h-43h

} // namespace platform::pit
