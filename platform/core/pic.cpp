#include "platform/core/pic.h"

#include <bit>

namespace platform {

int Pic::Deliverable() const
{
	// The lowest line (the highest priority) either in service or requested
	// and unmasked decides: one in service blocks itself and all below it.
	const unsigned deciding = in_service_ | (request_ & ~mask_ & 0xFFu);
	if (deciding == 0) {
		return -1;
	}
	const int line = std::countr_zero(deciding);
	return ((in_service_ >> line) & 1) != 0 ? -1 : line;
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
		// Non-specific EOI: clears the highest-priority (lowest) line in service.
		in_service_ = static_cast<std::uint8_t>(in_service_ & (in_service_ - 1));
	}
}

} // namespace platform
