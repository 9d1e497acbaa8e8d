#pragma once

#include "platform/core/zeroed_memory.h"

#include <cstddef>
#include <cstdint>

namespace platform::gf1 {

// The card's 1 MiB of sample memory, addressed by 20 bits that wrap. One
// mirror byte past the end repeats byte 0, so the mixer can read the pair
// (a, a + 1) of any address without a wrap test; 15 more bytes (never a
// sample) let it load 16 bytes at any address.
class Dram {
public:
	static constexpr std::uint32_t Size = 1u << 20;
	static constexpr std::uint32_t AddressMask = Size - 1;

	Dram() : bytes_(Size + 16) {}

	std::uint8_t Read(std::uint32_t address) const { return bytes_[address & AddressMask]; }
	void Write(std::uint32_t address, std::uint8_t value)
	{
		address &= AddressMask;
		bytes_[address] = value;
		if (address == 0) {
			bytes_[Size] = value;
		}
	}

	// The bytes from address 0 on, with the mirror byte and the padding.
	const std::uint8_t* data() const { return bytes_.data(); }

	// Signed 8-bit sample at address, which must lie in 0..Size.
	std::int32_t Signed8(std::uint32_t address) const { return static_cast<std::int8_t>(bytes_[address]); }
	// Signed 16-bit sample (little endian) starting at an even byte address.
	std::int32_t Signed16(std::uint32_t address) const
	{
		const auto low = static_cast<std::uint32_t>(bytes_[address & AddressMask]);
		const auto high = static_cast<std::uint32_t>(bytes_[(address + 1) & AddressMask]);
		return static_cast<std::int16_t>(low | (high << 8));
	}

private:
	ZeroedMemory bytes_;
};

} // namespace platform::gf1
