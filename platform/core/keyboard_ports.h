#pragma once

#include <cstdint>

namespace platform {
namespace keyboard {

// The keyboard controller's data port: the last make or break code.
inline constexpr std::uint16_t DataPort = 0x60;

} // namespace keyboard

// Set-1 scan codes, as the data port gives them, of the keys the program
// and the front ends name.
namespace scan {
inline constexpr std::uint8_t Escape = 0x01;
inline constexpr std::uint8_t Enter = 0x1C;
inline constexpr std::uint8_t LeftShift = 0x2A;
inline constexpr std::uint8_t RightShift = 0x36;
inline constexpr std::uint8_t Space = 0x39;
inline constexpr std::uint8_t BreakBit = 0x80;
// Sent before the codes of the grey keys that share a code with the keypad.
inline constexpr std::uint8_t ExtendedPrefix = 0xE0;
} // namespace scan

} // namespace platform
