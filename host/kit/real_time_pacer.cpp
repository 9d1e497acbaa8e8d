#include "host/kit/real_time_pacer.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace frontends {

namespace {

double HostSeconds()
{
	return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

void RealTimePacer::RunEvent(platform::EmuTime at)
{
	front_end_.step(at);
	const platform::EmuTime wanted = front_end_.next_step ? front_end_.next_step(at) : at + Period;
	next_ = std::clamp(wanted, at + 1, at + MaxStep);
	const double now = HostSeconds();
	// The pace is held (or started again) at this step; the wait runs to the next.
	pace_.SecondsUntilDue(at, now);
	const double wait = pace_.SecondsUntilDue(next_, now);
	if (wait <= 0) {
		return;
	}
	if (!front_end_.wait) {
		std::this_thread::sleep_for(std::chrono::duration<double>(wait));
	} else if (front_end_.wait(wait)) {
		next_ = std::clamp(pace_.InstantAt(HostSeconds()), at + 1, next_);
	}
}

} // namespace frontends
