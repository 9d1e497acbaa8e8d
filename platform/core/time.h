#pragma once

#include <cstdint>
#include <type_traits>

namespace platform {

// Emulated time in picoseconds since power-on. Integer, so two runs with the
// same inputs reach every instant identically; 63 bits last for 106 days.
using EmuTime = std::int64_t;

// Wide enough for tick numbers times picoseconds.
__extension__ typedef __int128 WideInt;
__extension__ typedef unsigned __int128 WideUnsigned;

inline constexpr EmuTime PicosPerSecond = 1'000'000'000'000;
inline constexpr EmuTime PicosPerMilli = 1'000'000'000;
inline constexpr EmuTime PicosPerMicro = 1'000'000;

// What one port read costs: one ISA bus cycle, about a microsecond.
inline constexpr EmuTime BusCycle = PicosPerMicro;

// a / d, truncated, for a >= 0 and d > 0. When the quotient fits 64 bits the
// processor's 128-by-64 division gives it in one instruction, where the
// compiler's general 128-bit division is a library call.
constexpr WideInt DivideWide(WideInt a, WideInt d)
{
#if defined(__x86_64__)
	if (!std::is_constant_evaluated() && a >= 0 && d > 0 && static_cast<WideUnsigned>(d) >> 64 == 0) {
		const auto divisor = static_cast<std::uint64_t>(d);
		auto high = static_cast<std::uint64_t>(static_cast<WideUnsigned>(a) >> 64);
		auto low = static_cast<std::uint64_t>(a);
		if (high < divisor) { // else the quotient would not fit
			asm("divq %[divisor]" : "+d"(high), "+a"(low) : [divisor] "rm"(divisor) : "cc");
			return static_cast<WideInt>(low);
		}
	}
#endif
	return a / d;
}

// Instant of tick n of a clock of rate_num / rate_den ticks per second that
// started at origin. Computed from the tick number, not by summing periods,
// so a clock of any rate never drifts.
constexpr EmuTime TickTime(EmuTime origin, std::int64_t n, std::int64_t rate_num, std::int64_t rate_den = 1)
{
	const WideInt picos = static_cast<WideInt>(n) * PicosPerSecond * rate_den;
	return origin + static_cast<EmuTime>(DivideWide(picos, rate_num));
}

// Number of whole ticks of that clock that have happened by instant t.
constexpr std::int64_t TicksBy(EmuTime origin, EmuTime t, std::int64_t rate_num, std::int64_t rate_den = 1)
{
	if (t < origin) {
		return 0;
	}
	const WideInt ticks =
	    DivideWide(static_cast<WideInt>(t - origin) * rate_num, static_cast<WideInt>(PicosPerSecond) * rate_den);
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
