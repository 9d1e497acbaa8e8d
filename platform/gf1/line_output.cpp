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

} // namespace platform::gf1
