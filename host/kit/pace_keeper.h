#pragma once

#include "platform/core/time.h"

namespace frontends {

// Holds emulated time to a host clock that reads in seconds: the window's
// monotonic clock or the web page's pacing clock. The first instant, the
// first after Restart and any instant that finds the host more than
// MaxLagSeconds behind (a suspended process, a slow moment) start the pace
// again from there, instead of racing to catch up.
class PaceKeeper {
public:
	static constexpr double MaxLagSeconds = 0.1;

	// How long to wait until the emulated instant `at` is due, the host clock
	// reading `host_seconds`; 0 when it is due or the pace starts again.
	double SecondsUntilDue(platform::EmuTime at, double host_seconds);
	// The emulated instant due when the host clock reads `host_seconds`.
	platform::EmuTime InstantAt(double host_seconds) const
	{
		return origin_emu_ + platform::FromSeconds(host_seconds - origin_host_);
	}
	// The next instant starts the pace again (after a pause, a hidden page,
	// a change of the host clock).
	void Restart() { synchronised_ = false; }

private:
	bool synchronised_ = false;
	double origin_host_ = 0;
	platform::EmuTime origin_emu_ = 0;
};

} // namespace frontends
