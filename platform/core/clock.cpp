#include "platform/core/clock.h"

namespace platform {

EmuTime Clock::NextEventTime() const
{
	EmuTime next = TimedDevice::Never;
	for (const TimedDevice* device : devices_) {
		const EmuTime t = device->NextEventTime();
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
		for (TimedDevice* device : devices_) {
			const EmuTime next = device->NextEventTime();
			if (next <= due_time && (due == nullptr || next < due_time)) {
				due = device;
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
