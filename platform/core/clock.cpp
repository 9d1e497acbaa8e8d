#include "platform/core/clock.h"

namespace platform {

EmuTime Clock::NextEventTime() const
{
	EmuTime next = TimedDevice::Never;
	for (const Attached& attached : devices_) {
		const EmuTime t = attached.Next();
		if (t < next) {
			next = t;
		}
	}
	return next;
}

void Clock::AdvanceTo(EmuTime t)
{
	for (;;) {
		TimedDevice* due = nullptr;
		EmuTime due_time = t;
		for (const Attached& attached : devices_) {
			const EmuTime next = attached.Next();
			if (next <= due_time && (due == nullptr || next < due_time)) {
				due = attached.device;
				due_time = next;
			}
		}
		if (due == nullptr) {
			break;
		}
		if (due_time > now_) {
			now_ = due_time;
		}
		due->RunEvent(now_);
		if (listener_) {
			listener_->AfterEvent();
		}
	}
	if (t > now_) {
		now_ = t;
	}
}

} // namespace platform
