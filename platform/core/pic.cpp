#include "platform/core/pic.h"

namespace platform {

int Pic::Deliverable() const
{
	for (int line = 0; line < 8; ++line) {
		const auto bit = static_cast<std::uint8_t>(1u << line);
		if (in_service_ & bit) {
			return -1;
		}
		if ((request_ & bit) && !(mask_ & bit)) {
			return line;
		}
	}
	return -1;
}

void Pic::Acknowledge(int line)
{
	const auto bit = static_cast<std::uint8_t>(1u << line);
	request_ = static_cast<std::uint8_t>(request_ & ~bit);
	in_service_ |= bit;
}

std::uint8_t Pic::In8(std::uint16_t port)
{
	return port == pic::MaskPort ? mask_ : request_;
}

void Pic::Out8(std::uint16_t port, std::uint8_t value)
{
	if (port == pic::MaskPort) {
		mask_ = value;
		return;
	}
	if (value == pic::EndOfInterrupt) {
		// Non-specific EOI: clears the highest-priority line in service.
		for (int line = 0; line < 8; ++line) {
			const auto bit = static_cast<std::uint8_t>(1u << line);
			if (in_service_ & bit) {
				in_service_ = static_cast<std::uint8_t>(in_service_ & ~bit);
				break;
			}
		}
	}
}

} // namespace platform
