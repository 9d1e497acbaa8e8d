#include "host/kit/real_time_pacer.h"

#include <thread>

namespace frontends {

void RealTimePacer::RunEvent(platform::EmuTime at)
{
	next_ = at + Period;
	step_(at);
	const HostClock::time_point now = HostClock::now();
	if (!synchronised_) {
		origin_host_ = now;
		origin_emu_ = at;
		synchronised_ = true;
		return;
	}
	const auto due = origin_host_ + std::chrono::nanoseconds((at - origin_emu_) / 1000);
	if (due > now) {
		std::this_thread::sleep_until(due);
	} else if (now - due > MaxLag) {
		origin_host_ = now;
		origin_emu_ = at;
	}
}

} // namespace frontends
