#pragma once

#include "host/kit/pace_keeper.h"
#include "platform/core/io_device.h"
#include "platform/core/time.h"

#include <functional>

namespace frontends {

// A timed device on the PC's clock that holds emulated time to the host's
// monotonic clock. At each step it calls the front end's step (input and
// stop checks, which may throw platform::MachineStop), asks when the next
// step is needed (the next instant at which the machine may show or play
// something new; by default Period later) and waits on the host until that
// instant is due; the machine then runs the stretch up to it at once. Input
// that arrives during the wait ends it, and the next step comes at the
// emulated instant of its arrival, so input is taken without delay.
class RealTimePacer : public platform::TimedDevice {
public:
	static constexpr platform::EmuTime Period = 4 * platform::PicosPerMilli;
	// The longest wait, so that a stop asked for outside the front end's
	// input (Ctrl+C) is seen soon; longer than a cursor blink's half (eight
	// frames), so a still screen with a blinking cursor wakes once a blink.
	static constexpr platform::EmuTime MaxStep = 250 * platform::PicosPerMilli;

	struct FrontEnd {
		std::function<void(platform::EmuTime)> step;
		// When the next step is needed, after the instant given; none: Period later.
		std::function<platform::EmuTime(platform::EmuTime)> next_step;
		// Waits up to the seconds given, true when input came first; none: sleeps.
		std::function<bool(double)> wait;
	};

	explicit RealTimePacer(std::function<void(platform::EmuTime)> step) : front_end_{std::move(step), {}, {}} {}
	explicit RealTimePacer(FrontEnd front_end) : front_end_(std::move(front_end)) {}

	platform::EmuTime NextEventTime() const override { return next_; }
	void RunEvent(platform::EmuTime at) override;
	// The next step starts the pace again (after a pause).
	void Restart() { pace_.Restart(); }

private:
	FrontEnd front_end_;
	platform::EmuTime next_ = 0;
	PaceKeeper pace_;
};

} // namespace frontends
