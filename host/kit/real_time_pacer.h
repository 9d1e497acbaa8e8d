#pragma once

#include "platform/core/io_device.h"
#include "platform/core/time.h"

#include <chrono>
#include <functional>

namespace frontends {

// A timed device on the PC's clock that runs every few milliseconds of
// emulated time: it calls its step (a front end's input and stop checks,
// which may throw platform::MachineStop) and holds emulated time to the
// host's monotonic clock by sleeping while the machine is ahead. After a
// host stall (a suspended process, a slow moment) it re-synchronises
// instead of racing to catch up.
class RealTimePacer : public platform::TimedDevice {
public:
	static constexpr platform::EmuTime Period = 4 * platform::PicosPerMilli;
	static constexpr auto MaxLag = std::chrono::milliseconds(100);

	explicit RealTimePacer(std::function<void(platform::EmuTime)> step) : step_(std::move(step)) {}

	platform::EmuTime NextEventTime() const override { return next_; }
	void RunEvent(platform::EmuTime at) override;

private:
	using HostClock = std::chrono::steady_clock;

	std::function<void(platform::EmuTime)> step_;
	platform::EmuTime next_ = 0;
	bool synchronised_ = false;
	HostClock::time_point origin_host_;
	platform::EmuTime origin_emu_ = 0;
};

} // namespace frontends
