#pragma once

#include "platform/core/io_device.h"
#include "platform/core/pic_ports.h"
#include "platform/core/port_bus.h"
#include "platform/machine.h"

#include <cstdint>

namespace platform {

// The master interrupt controller (8259A) as far as the PC's timer needs it:
// a request bit per line that holds one pending request, an in-service bit
// set when the processor takes the interrupt, the mask register (21h) and
// the non-specific end-of-interrupt command (20h on port 20h).
class Pic : public IoDevice {
public:
	void Raise(int line) { request_ |= static_cast<std::uint8_t>(1u << line); }

	// The line the processor would take now, or -1. A line waits while it or
	// a line of higher priority is in service.
	int Deliverable() const;
	// The processor takes the interrupt: request becomes in-service.
	void Acknowledge(int line);

	void ClaimPorts(PortBus& bus) { bus.Claim(pic::CommandPort, pic::PortCount, this); }
	std::uint8_t In8(std::uint16_t port) override;
	void Out8(std::uint16_t port, std::uint8_t value) override;

	bool InService(int line) const { return (in_service_ >> line) & 1; }

private:
	std::uint8_t request_ = 0;
	std::uint8_t in_service_ = 0;
	std::uint8_t mask_ = 0;
};

} // namespace platform
