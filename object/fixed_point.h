#pragma once

#include <cstdint>

namespace object {

// The integer arithmetic of the object's maths, written so that each step is
// the machine operation it stands for and no step overflows in C++.

// A value taken to 32 bits: its low 32 bits, read as signed.
constexpr std::int32_t To32(std::int64_t value)
{
	return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

// A value taken to 16 bits: its low 16 bits, read as signed.
constexpr std::int16_t To16(std::int32_t value)
{
	return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(value)));
}

// The 32-bit product and sum, wrapping as the processor's do.
constexpr std::int32_t Mul32(std::int32_t a, std::int32_t b)
{
	return To32(std::int64_t{a} * b);
}
constexpr std::int32_t Add32(std::int32_t a, std::int32_t b)
{
	return To32(std::int64_t{a} + b);
}
constexpr std::int32_t Sub32(std::int32_t a, std::int32_t b)
{
	return To32(std::int64_t{a} - b);
}

// Floor division by 2^bits: what an arithmetic shift right by `bits` gives.
constexpr std::int32_t FloorShift(std::int32_t value, int bits)
{
	const std::int64_t divisor = std::int64_t{1} << bits;
	std::int64_t quotient = value / divisor; // toward zero
	if (value % divisor < 0) {
		--quotient;
	}
	return static_cast<std::int32_t>(quotient);
}

// Signed division truncating toward zero, as the processor's signed divide;
// the quotient taken to 32 bits (only -2^31 / -1 leaves that range).
constexpr std::int32_t DivideTowardZero(std::int64_t dividend, std::int64_t divisor)
{
	return To32(dividend / divisor);
}

} // namespace object
