#pragma once

#include "platform/core/io_device.h"
#include "platform/core/pic.h"
#include "platform/core/pit_ports.h"
#include "platform/core/port_bus.h"

#include <cstdint>
#include <functional>

namespace platform {

// Channel 0 of the 8253/8254 interval timer, wired to IRQ 0. The program
// writes a mode byte to 43h and then the divisor to 40h, low byte first
// (access mode 3). In the square-wave mode the PC uses, the output rises
// once per divisor input clocks, and each rising edge requests IRQ 0.
class Pit : public IoDevice, public TimedDevice {
public:
	static constexpr std::int64_t InputHz = 1193182;

	explicit Pit(Pic& pic) : pic_(pic) { StartCounting(0); }

	void ClaimPorts(PortBus& bus) { bus.Claim(pit::Channel0Port, pit::PortCount, this); }
	std::uint8_t In8(std::uint16_t port) override;
	void Out8(std::uint16_t port, std::uint8_t value) override;

	EmuTime NextEventTime() const override { return next_edge_; }
	const EmuTime* NextEventTimeField() const override { return &next_edge_; }
	void RunEvent(EmuTime at) override;

	// Divisor of channel 0; 0 written stands for 65536.
	std::uint32_t Divisor() const { return divisor_; }
	// Called with the new divisor when the program loads one.
	void SetDivisorListener(std::function<void(std::uint32_t)> listener) { on_divisor_ = std::move(listener); }
	// The current instant, needed when a new divisor starts counting.
	void SetTimeSource(const EmuTime* now) { now_ = now; }

private:
	// The first edge one divisor after `origin`; the later ones follow on.
	void StartCounting(EmuTime origin);

	Pic& pic_;
	const EmuTime* now_ = nullptr;
	std::uint32_t divisor_ = 65536;
	// Edge n falls at origin + n * divisor / InputHz seconds, rounded down to
	// a picosecond: the period as whole picoseconds and a remainder in
	// 1 / InputHz, so each edge follows from the last without drift and
	// without a division.
	EmuTime period_ = 0;
	std::int64_t period_remainder_ = 0;
	std::int64_t edge_remainder_ = 0;
	EmuTime next_edge_ = 0; // instant of the next rising edge, or Never while stopped
	bool low_byte_next_ = true;
	std::uint8_t low_byte_ = 0;
	std::function<void(std::uint32_t)> on_divisor_;
};

} // namespace platform
