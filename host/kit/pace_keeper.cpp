#include "host/kit/pace_keeper.h"

namespace frontends {

double PaceKeeper::SecondsUntilDue(platform::EmuTime at, double host_seconds)
{
	const double due = origin_host_ + platform::ToSeconds(at - origin_emu_);
	if (!synchronised_ || host_seconds - due > MaxLagSeconds) {
		origin_host_ = host_seconds;
		origin_emu_ = at;
		synchronised_ = true;
		return 0;
	}
	return due > host_seconds ? due - host_seconds : 0;
}

} // namespace frontends
