#include "host/kit/pace_keeper.h"

namespace frontends {

double PaceKeeper::SecondsUntilDue(platform::EmuTime at, double host_seconds)
{
	// Both clocks as distances from the origin: the host clock counts from
	// its boot, where a double's step grows past a picosecond after a few
	// hours, so adding a short wait to it would lose the wait.
	const double ahead = platform::ToSeconds(at - origin_emu_) - (host_seconds - origin_host_);
	if (!synchronised_ || -ahead > MaxLagSeconds) {
		origin_host_ = host_seconds;
		origin_emu_ = at;
		synchronised_ = true;
		return 0;
	}
	return ahead > 0 ? ahead : 0;
}

} // namespace frontends
