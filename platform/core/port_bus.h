#pragma once

#include "platform/core/io_device.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace platform {

// The I/O address space: each port is claimed by at most one device. A read
// of an unclaimed port sees the floating bus (FFh); a write goes nowhere.
class PortBus {
public:
	PortBus();
	void Claim(std::uint16_t first, std::uint16_t count, IoDevice* device);
	bool Claimed(std::uint16_t port) const { return handlers_[port] != nullptr; }

	std::uint8_t In8(std::uint16_t port) const;
	std::uint16_t In16(std::uint16_t port) const;
	// Inline, as they run at every port write.
	void Out8(std::uint16_t port, std::uint8_t value) const
	{
		if (IoDevice* device = handlers_[port]) {
			device->Out8(port, value);
		}
	}
	void Out16(std::uint16_t port, std::uint16_t value) const
	{
		if (IoDevice* device = handlers_[port]) {
			device->Out16(port, value);
			return;
		}
		Out8(static_cast<std::uint16_t>(port + 1), static_cast<std::uint8_t>(value >> 8));
	}

private:
	struct Free {
		void operator()(IoDevice** p) const { std::free(p); }
	};
	static constexpr std::size_t Ports = 65536;
	// Zeroed by the system as its pages are first used: a machine claims a
	// few dozen ports, and a table cleared at start cost 128 page faults.
	std::unique_ptr<IoDevice*[], Free> handlers_;
};

} // namespace platform
