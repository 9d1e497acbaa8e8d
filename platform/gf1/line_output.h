#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::gf1 {

// The board's line output after the DAC: a coupling capacitor, modelled as a
// one-pole high-pass, so a voice held on a non-zero sample decays to silence
// (time constant 32 ms) instead of holding a DC level. At every output rate:
// -3.01 dB at 5 Hz, -0.27 dB at 20 Hz, -0.07 dB at 40 Hz, -0.01 dB at
// 100 Hz, flat above.
//
// It is the bilinear transform of an RC high-pass,
//   y[n] = a * y[n-1] + b * (x[n] - x[n-1]),  b = (1 + a) / 2,
// in fixed point (a and b in Q24, y with 16 fraction bits), so the output is
// the same integer on every host.
class LineOutput {
public:
	static constexpr double CornerHz = 5.0;

	// Sets the coefficients for an output rate; the filter state carries over.
	void SetRate(double rate_hz);

	// Filters interleaved stereo DAC values in place, rounded and saturated.
	void Filter(std::int16_t* stereo, std::size_t frames);

	// Whether the filter has settled at 0, so that silence passes unchanged.
	bool AtRest() const
	{
		return sides_[0].previous == 0 && sides_[0].level == 0 && sides_[1].previous == 0 && sides_[1].level == 0;
	}

private:
	static constexpr int FractionBits = 16;
	static constexpr int CoefficientBits = 24;
	// Frames filtered per pass (see Filter).
	static constexpr std::size_t BlockFrames = 256;

	struct Side {
		std::int32_t previous = 0; // last DAC value
		std::int64_t level = 0;    // output with FractionBits fraction bits
	};
	Side sides_[2];
	std::int64_t pole_ = 0; // a
	std::int64_t gain_ = 0; // b
};

} // namespace platform::gf1
