#include "platform/core/keyboard.h"

#include <algorithm>

namespace platform {

std::uint8_t Keyboard::In8(std::uint16_t)
{
	return data_port_;
}

void Keyboard::SendCode(std::uint8_t code)
{
	data_port_ = code;
	if (code_listener_) {
		code_listener_->OnKeyCode(code);
	}
}

void Keyboard::ScheduleKey(EmuTime at, EmuTime hold, KeyStroke key)
{
	auto add = [this](EmuTime t, std::uint8_t code) {
		auto it = std::upper_bound(scheduled_.begin(), scheduled_.end(), t,
		                           [](EmuTime value, const ScheduledCode& c) { return value < c.at; });
		scheduled_.insert(it, ScheduledCode{t, code});
		next_code_at_ = scheduled_.front().at;
	};
	if (key.shifted) {
		add(at, scan::LeftShift);
	}
	add(at, key.scan_code);
	add(at + hold, static_cast<std::uint8_t>(key.scan_code | scan::BreakBit));
	if (key.shifted) {
		add(at + hold, scan::LeftShift | scan::BreakBit);
	}
}

void Keyboard::RunEvent(EmuTime)
{
	const std::uint8_t code = scheduled_.front().code;
	scheduled_.pop_front();
	next_code_at_ = scheduled_.empty() ? Never : scheduled_.front().at;
	SendCode(code);
}

} // namespace platform
