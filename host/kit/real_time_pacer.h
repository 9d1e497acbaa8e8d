#pragma once

#include "host/kit/pace_keeper.h"
#include "platform/core/io_device.h"
#include "platform/core/time.h"

#include <functional>

namespace frontends {

// A timed device on the PC's clock that runs every few milliseconds of
// emulated time: it calls its step (a front end's input and stop checks,
// which may throw platform::MachineStop) and holds emulated time to the
// host's monotonic clock by sleeping while the machine is ahead.
class RealTimePacer : public platform::TimedDevice {
public:
	static constexpr platform::EmuTime Period = 4 * platform::PicosPerMilli;

	explicit RealTimePacer(std::function<void(platform::EmuTime)> step) : step_(std::move(step)) {}

	platform::EmuTime NextEventTime() const override { return next_; }
	void RunEvent(platform::EmuTime at) override;
	// The next step starts the pace again (after a pause).
	void Restart() { pace_.Restart(); }

private:
	std::function<void(platform::EmuTime)> step_;
	platform::EmuTime next_ = 0;
	PaceKeeper pace_;
};

} // namespace frontends
