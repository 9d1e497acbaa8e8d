#pragma once

#include "platform/core/io_device.h"
#include "platform/core/time.h"
#include "platform/machine.h"

namespace fuzz {

// Stops a run at an emulated instant by throwing platform::MachineStop from
// the clock.
class TimeLimit : public platform::TimedDevice {
public:
	explicit TimeLimit(platform::EmuTime at = Never) : at_(at) {}
	void StopAt(platform::EmuTime at)
	{
		at_ = at;
		reached_ = false;
	}
	platform::EmuTime NextEventTime() const override { return reached_ ? Never : at_; }
	void RunEvent(platform::EmuTime) override
	{
		reached_ = true;
		throw platform::MachineStop("the run's time limit is reached");
	}
	bool reached() const { return reached_; }

private:
	platform::EmuTime at_;
	bool reached_ = false;
};

} // namespace fuzz
