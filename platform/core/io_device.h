#pragma once

#include "platform/core/time.h"

#include <cstdint>

namespace platform {

// A device on the PC's I/O bus. 16-bit accesses are two byte accesses, low
// byte at the port and high byte at port + 1, unless the device decodes the
// word cycle itself (the GF1 data port does).
class IoDevice {
public:
	virtual ~IoDevice() = default;
	virtual std::uint8_t In8(std::uint16_t port) = 0;
	virtual void Out8(std::uint16_t port, std::uint8_t value) = 0;

	virtual std::uint16_t In16(std::uint16_t port)
	{
		const std::uint8_t low = In8(port);
		return static_cast<std::uint16_t>(low | (In8(static_cast<std::uint16_t>(port + 1)) << 8));
	}
	virtual void Out16(std::uint16_t port, std::uint16_t value)
	{
		Out8(port, static_cast<std::uint8_t>(value));
		Out8(static_cast<std::uint16_t>(port + 1), static_cast<std::uint8_t>(value >> 8));
	}
};

// A device whose state changes with time. The clock asks each for the instant
// of its next event and runs the events in time order.
class TimedDevice {
public:
	virtual ~TimedDevice() = default;
	// Instant of the next event, or Never.
	virtual EmuTime NextEventTime() const = 0;
	// A device that keeps that instant in a field of its own may name the
	// field, which must then always hold what NextEventTime returns: the
	// clock reads it at each of its steps instead of making a call.
	virtual const EmuTime* NextEventTimeField() const { return nullptr; }
	// Runs the event due at instant `at` (the clock's current time).
	virtual void RunEvent(EmuTime at) = 0;

	static constexpr EmuTime Never = INT64_MAX;
};

} // namespace platform
