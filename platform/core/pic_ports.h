#pragma once

#include <cstdint>

namespace platform::pic {

// The master interrupt controller's ports and its end-of-interrupt command.
inline constexpr std::uint16_t CommandPort = 0x20;
inline constexpr std::uint16_t MaskPort = 0x21;
inline constexpr std::uint16_t PortCount = 2;
inline constexpr std::uint8_t EndOfInterrupt = 0x20; // non-specific, on the command port

} // namespace platform::pic
