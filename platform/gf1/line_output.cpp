#include "platform/gf1/line_output.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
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
	// The recursion is the one step that cannot run frames side by side: it
	// runs alone over a block, the two sides together, into rounded 32-bit
	// outputs, and the saturation to 16 bits follows for the whole block.
	// gain * ((x - x') << 16) is taken as (gain << 16) * (x - x'): the same
	// integer, one multiply fewer.
	const std::int64_t pole = pole_;
	const std::int64_t drive = gain_ * (std::int64_t{1} << FractionBits);
	auto step = [pole, drive](Side& s, std::int32_t dac) {
		s.level = (pole * s.level + drive * (dac - s.previous)) >> CoefficientBits;
		s.previous = dac;
		return static_cast<std::int32_t>((s.level + (std::int64_t{1} << (FractionBits - 1))) >> FractionBits);
	};
	Side left = sides_[0];
	Side right = sides_[1];
	alignas(16) std::int32_t rounded[2 * BlockFrames];
	while (frames > 0) {
		const std::size_t block = std::min(frames, BlockFrames);
		for (std::size_t n = 0; n < block; ++n) {
			rounded[2 * n] = step(left, stereo[2 * n]);
			rounded[2 * n + 1] = step(right, stereo[2 * n + 1]);
		}
		std::size_t i = 0;
#if defined(__SSE2__)
		// The saturating pack is the clamp below, eight values at a time.
		for (; i + 8 <= 2 * block; i += 8) {
			const __m128i low = _mm_load_si128(reinterpret_cast<const __m128i*>(rounded + i));
			const __m128i high = _mm_load_si128(reinterpret_cast<const __m128i*>(rounded + i + 4));
			_mm_storeu_si128(reinterpret_cast<__m128i*>(stereo + i), _mm_packs_epi32(low, high));
		}
#endif
		for (; i < 2 * block; ++i) {
			stereo[i] = static_cast<std::int16_t>(std::clamp(rounded[i], -32768, 32767));
		}
		stereo += 2 * block;
		frames -= block;
	}
	sides_[0] = left;
	sides_[1] = right;
}

} // namespace platform::gf1
