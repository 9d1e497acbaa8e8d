#include "platform/core/port_bus.h"

namespace platform {

PortBus::PortBus() = default;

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

void PortBus::Out8(std::uint16_t port, std::uint8_t value) const
{
	if (IoDevice* device = handlers_[port]) {
		device->Out8(port, value);
	}
}

void PortBus::Out16(std::uint16_t port, std::uint16_t value) const
{
	if (IoDevice* device = handlers_[port]) {
		device->Out16(port, value);
		return;
	}
	Out8(static_cast<std::uint16_t>(port + 1), static_cast<std::uint8_t>(value >> 8));
}

} // namespace platform
