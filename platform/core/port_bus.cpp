#include "platform/core/port_bus.h"

#include <new>

namespace platform {

PortBus::PortBus() : handlers_(static_cast<IoDevice**>(std::calloc(Ports, sizeof(IoDevice*))))
{
	if (!handlers_) {
		throw std::bad_alloc();
	}
}

void PortBus::Claim(std::uint16_t first, std::uint16_t count, IoDevice* device)
{
	for (std::uint32_t i = 0; i < count; ++i) {
		handlers_[static_cast<std::uint16_t>(first + i)] = device;
	}
}

std::uint8_t PortBus::In8(std::uint16_t port) const
{
	IoDevice* device = handlers_[port];
	return device ? device->In8(port) : 0xFF;
}

std::uint16_t PortBus::In16(std::uint16_t port) const
{
	IoDevice* device = handlers_[port];
	if (device) {
		return device->In16(port);
	}
	const auto high = static_cast<std::uint16_t>(In8(static_cast<std::uint16_t>(port + 1)) << 8);
	return static_cast<std::uint16_t>(0xFF | high);
}

} // namespace platform
