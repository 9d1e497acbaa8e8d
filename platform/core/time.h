#pragma once

#include <cstdint>

namespace platform {

// Emulated time in picoseconds since power-on. Integer, so two runs with the
// same inputs reach every instant identically; 63 bits last for 106 days.
using EmuTime = std::int64_t;

// Wide enough for tick numbers times picoseconds.
__extension__ typedef __int128 WideInt;

inline constexpr EmuTime PicosPerSecond = 1'000'000'000'000;
inline constexpr EmuTime PicosPerMilli = 1'000'000'000;
inline constexpr EmuTime PicosPerMicro = 1'000'000;

// What one port read costs: one ISA bus cycle, about a microsecond.
inline constexpr EmuTime BusCycle = PicosPerMicro;

// Instant of tick n of a clock of rate_num / rate_den ticks per second that
// started at origin. Computed from the tick number, not by summing periods,
// so a clock of any rate never drifts.
constexpr EmuTime TickTime(EmuTime origin, std::int64_t n, std::int64_t rate_num, std::int64_t rate_den = 1)
{
	const WideInt picos = static_cast<WideInt>(n) * PicosPerSecond * rate_den;
	return origin + static_cast<EmuTime>(picos / rate_num);
}

// Number of whole ticks of that clock that have happened by instant t.
constexpr std::int64_t TicksBy(EmuTime origin, EmuTime t, std::int64_t rate_num, std::int64_t rate_den = 1)
{
	if (t < origin) {
		return 0;
	}
	const WideInt ticks =
	    static_cast<WideInt>(t - origin) * rate_num / (static_cast<WideInt>(PicosPerSecond) * rate_den);
	return static_cast<std::int64_t>(ticks);
}

constexpr double ToSeconds(EmuTime t)
{
	return static_cast<double>(t) / static_cast<double>(PicosPerSecond);
}

constexpr EmuTime FromSeconds(double seconds)
{
	return static_cast<EmuTime>(seconds * static_cast<double>(PicosPerSecond) + 0.5);
}

} // namespace platform
