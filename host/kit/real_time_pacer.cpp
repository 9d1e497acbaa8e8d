#include "host/kit/real_time_pacer.h"

#include <chrono>
#include <thread>

namespace frontends {

void RealTimePacer::RunEvent(platform::EmuTime at)
{
	next_ = at + Period;
	step_(at);
	const double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
	if (const double wait = pace_.SecondsUntilDue(at, now); wait > 0) {
		std::this_thread::sleep_for(std::chrono::duration<double>(wait));
	}
}

} // namespace frontends
