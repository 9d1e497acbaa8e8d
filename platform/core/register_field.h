#pragma once

#include <cstdint>

namespace platform {

// A field of a register: `width` bits from bit `shift` up.
struct RegisterField {
	int shift;
	int width;

	constexpr std::uint8_t Mask() const { return static_cast<std::uint8_t>(((1u << width) - 1) << shift); }
	constexpr int Get(std::uint8_t value) const { return (value >> shift) & ((1 << width) - 1); }
};

} // namespace platform
