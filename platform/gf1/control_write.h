#pragma once

#include "platform/gf1/gf1_ports.h"

#include <cstdint>

namespace platform::gf1 {

// The voice's and the ramp's control registers hold their IRQ bits alike.
static_assert(VoiceIrqPendingBit == RampIrqPendingBit && VoiceIrqEnableBit == RampIrqEnableBit);

// A control register after a write of `value`: bits 6..0 as written, and the
// IRQ pending bit set when the write sets it together with the enable bit,
// kept while the enable stays set, cleared otherwise.
constexpr std::uint8_t WrittenControl(std::uint8_t control, std::uint8_t value)
{
	constexpr std::uint8_t Pending = VoiceIrqPendingBit;
	constexpr std::uint8_t Enable = VoiceIrqEnableBit;
	const bool forced = (value & (Pending | Enable)) == (Pending | Enable);
	const bool kept = (control & Pending) != 0 && (value & Enable) != 0;
	return static_cast<std::uint8_t>((value & ~Pending) | (forced || kept ? Pending : 0));
}

} // namespace platform::gf1
