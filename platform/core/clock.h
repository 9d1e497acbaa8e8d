#pragma once

#include "platform/core/io_device.h"
#include "platform/core/time.h"

#include <vector>

namespace platform {

// The PC's one emulated clock. Time moves only through AdvanceTo; every
// timed device's events run in time order on the way (ties in the order the
// devices were attached), and after each event the clock calls back its owner
// so that interrupts raised by the event are delivered at that instant.
class Clock {
public:
	class EventListener {
	public:
		virtual ~EventListener() = default;
		virtual void AfterEvent() = 0;
	};

	EmuTime Now() const { return now_; }
	const EmuTime& now_ref() const { return now_; }
	void Attach(TimedDevice* device) { devices_.push_back({device, device->NextEventTimeField()}); }
	void SetListener(EventListener* listener) { listener_ = listener; }

	// Runs every event due at or before t, then stands at t. An event may
	// itself advance time (an interrupt handler reading ports); the clock
	// never goes back.
	void AdvanceTo(EmuTime t);
	void AdvanceBy(EmuTime duration) { AdvanceTo(now_ + duration); }

	// Instant of the earliest pending event of any device.
	EmuTime NextEventTime() const;

private:
	struct Attached {
		TimedDevice* device;
		const EmuTime* next_event; // the device's own copy of NextEventTime(), if it keeps one
		EmuTime Next() const { return next_event ? *next_event : device->NextEventTime(); }
	};

	EmuTime now_ = 0;
	std::vector<Attached> devices_;
	EventListener* listener_ = nullptr;
};

} // namespace platform
