#pragma once

#include "platform/gf1/gf1_ports.h"
#include "platform/gf1/ramp.h"

#include <cstdint>

namespace platform::gf1 {

// One of the 32 voices. Locations are 29-bit positions: a 20-bit DRAM
// address above 9 fraction bits (1/512 sample). Start and end keep 4 of the
// fraction bits, the current location all 9.
struct Voice {
	static constexpr int FractionBits = LocationFractionBits;
	static constexpr std::uint32_t PositionMask = (1u << 29) - 1;

	std::uint8_t control = VoiceStoppedBit | VoiceStopBit;
	std::uint16_t frequency = 0; // bits 15..1: position step per frame in 1/512 sample
	std::uint32_t start = 0;
	std::uint32_t end = 0;
	std::uint32_t current = 0;
	std::uint8_t pan = 7;
	Ramp ramp;

	bool WaveRunning() const { return (control & (VoiceStoppedBit | VoiceStopBit)) == 0; }
	// Neither the wave nor the ramp moves: the voice's output is constant.
	bool Idle() const { return !WaveRunning() && !ramp.Running(); }

	// A register write (index 00h-0Dh, value as on the 16-bit data port; the
	// 8-bit registers take the high byte) and the read at index | 80h.
	void Write(std::uint8_t index, std::uint16_t value);
	std::uint16_t Read(std::uint8_t index) const;

	// Moves the current location by one frame's step: forward or backward,
	// modulo 1 MiB; past a boundary it loops (keeping the overshoot), turns
	// (bidirectional), rolls over (volume control bit 2), or stops at the last
	// position inside the boundary. Inline for the mixer's every frame; the
	// boundary work is out of line.
	void StepWave()
	{
		const std::uint32_t step = frequency >> 1;
		const bool backward = (control & VoiceBackwardBit) != 0;
		const std::uint32_t next = (backward ? current - step : current + step) & PositionMask;
		if (backward ? next < start : next > end) {
			CrossBoundary(next);
		} else {
			current = next;
		}
	}

	// The 20-bit DRAM byte address of the sample at integer location
	// `address` (16-bit voices address words within a 256 KiB bank).
	// The step to `next` that crossed the start (backward) or the end.
	void CrossBoundary(std::uint32_t next);

	static std::uint32_t ByteAddress16(std::uint32_t address)
	{
		return (address & 0xC0000) | ((address & 0x1FFFF) << 1);
	}
};

} // namespace platform::gf1
