#include "platform/core/pit.h"

namespace platform {

std::uint8_t Pit::In8(std::uint16_t)
{
	// The program never reads the counter back; a read shows the bus.
	return 0xFF;
}

void Pit::Out8(std::uint16_t port, std::uint8_t value)
{
	if (port == pit::ModePort) {
		// Only channel 0 with low-then-high access is modelled. A mode byte
		// stops the count until the new divisor is complete.
		if ((value >> 6) == 0) {
			next_edge_ = Never;
			low_byte_next_ = true;
		}
		return;
	}
	if (port != pit::Channel0Port) {
		return;
	}
	if (low_byte_next_) {
		low_byte_ = value;
		low_byte_next_ = false;
		return;
	}
	low_byte_next_ = true;
	const std::uint32_t written = static_cast<std::uint32_t>(low_byte_ | (value << 8));
	divisor_ = written == 0 ? 65536 : written;
	StartCounting(now_ ? *now_ : 0);
	if (on_divisor_) {
		on_divisor_(divisor_);
	}
}

void Pit::StartCounting(EmuTime origin)
{
	const std::int64_t period_units = PicosPerSecond * divisor_; // in 1 / InputHz picoseconds
	period_ = period_units / InputHz;
	period_remainder_ = period_units % InputHz;
	edge_remainder_ = period_remainder_;
	next_edge_ = origin + period_;
}

void Pit::RunEvent(EmuTime)
{
	next_edge_ += period_;
	edge_remainder_ += period_remainder_;
	if (edge_remainder_ >= InputHz) {
		edge_remainder_ -= InputHz;
		++next_edge_;
	}
	pic_.Raise(0);
}

} // namespace platform
