#pragma once

#include "platform/gf1/gf1_ports.h"

#include <cstdint>

namespace platform::gf1 {

// A voice's current volume and its volume ramp: registers 06h (rate), 07h
// (ramp start), 08h (ramp end), 09h (current volume) and 0Dh (volume
// control).
struct Ramp {
	static constexpr std::uint16_t MaxVolume = 0x0FFF;

	std::uint16_t volume = 0; // 12-bit logarithmic volume
	std::uint8_t rate = 0;    // bits 7..6 interval (1, 8, 64, 512 frames), 5..0 step
	std::uint8_t start = 0;   // lower limit, volume >> 4
	std::uint8_t end = 0;     // upper limit, volume >> 4
	std::uint8_t control = RampStoppedBit | RampStopBit;

	bool Running() const { return (control & (RampStoppedBit | RampStopBit)) == 0; }

	// Register 0Dh written: the chip owns bit 7, which a write of bits 7 and 5
	// together forces, and which clearing bit 5 drops.
	void WriteControl(std::uint8_t value);

	// Whether the ramp steps in frame `frame` (frames counted since the chip
	// left reset): every 1, 8, 64 or 512 frames, staggered by voice number.
	bool StepsIn(std::uint64_t frame, int voice) const
	{
		const std::uint32_t interval_mask = (1u << (3 * RampRate.Get(rate))) - 1;
		return (frame & interval_mask) == (static_cast<std::uint32_t>(voice) & interval_mask);
	}

	// One step of a running ramp: the volume moves by the step toward the
	// limit in the ramp's direction. A step that reaches or passes the limit
	// ends there exactly (a one-shot ramp stops, a looping one continues from
	// the other limit with the overshoot, a bidirectional one turns back). A
	// volume already past the limit is left where it is, so a ramp started
	// the wrong way round stops without a jump.
	void Step();
};

} // namespace platform::gf1
