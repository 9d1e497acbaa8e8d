#pragma once

#include <cstdint>

namespace platform::dos_error {

// DOS error codes, returned in AX with the carry flag set.
inline constexpr std::uint16_t InvalidFunction = 0x01; // e.g. a seek origin other than 0, 1, 2
inline constexpr std::uint16_t FileNotFound = 0x02;
inline constexpr std::uint16_t PathNotFound = 0x03;     // a name with a drive or a folder
inline constexpr std::uint16_t TooManyOpenFiles = 0x04; // no free handle
inline constexpr std::uint16_t AccessDenied = 0x05;     // writing a read-only file
inline constexpr std::uint16_t InvalidHandle = 0x06;
inline constexpr std::uint16_t NotEnoughMemory = 0x08;
inline constexpr std::uint16_t InvalidBlock = 0x09;  // a segment that is no allocated block
inline constexpr std::uint16_t InvalidAccess = 0x0C; // an access code other than 0, 1, 2

} // namespace platform::dos_error
