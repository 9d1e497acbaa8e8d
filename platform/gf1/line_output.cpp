#include "platform/gf1/line_output.h"

#include <cmath>
#include <numbers>

namespace platform::gf1 {

void LineOutput::SetRate(double rate_hz)
{
	// The pre-warped corner tan(pi fc / fs), for so small an angle x as
	// x + x^3 / 3 (the next term is below 1e-16): only +, * and /, so the
	// coefficients are the same on every host.
	const double x = std::numbers::pi * CornerHz / rate_hz;
	const double warped = x + x * x * x / 3;
	const double pole = (1 - warped) / (1 + warped);
	const double one = static_cast<double>(std::int64_t{1} << CoefficientBits);
	pole_ = std::llround(pole * one);
	gain_ = std::llround((1 + pole) / 2 * one);
}

void LineOutput::Filter(std::int16_t* stereo, std::size_t frames)
{
	// Each side's state in locals: the two recursions run side by side.
	auto step = [this](Side& s, std::int32_t dac) {
		const std::int64_t difference = static_cast<std::int64_t>(dac - s.previous) * (std::int64_t{1} << FractionBits);
		s.previous = dac;
		s.level = (pole_ * s.level + gain_ * difference) >> CoefficientBits;
		const std::int64_t rounded = (s.level + (std::int64_t{1} << (FractionBits - 1))) >> FractionBits;
		return static_cast<std::int16_t>(rounded < -32768 ? -32768 : rounded > 32767 ? 32767 : rounded);
	};
	Side left = sides_[0];
	Side right = sides_[1];
	for (std::size_t n = 0; n < frames; ++n) {
		stereo[2 * n] = step(left, stereo[2 * n]);
		stereo[2 * n + 1] = step(right, stereo[2 * n + 1]);
	}
	sides_[0] = left;
	sides_[1] = right;
}

} // namespace platform::gf1
