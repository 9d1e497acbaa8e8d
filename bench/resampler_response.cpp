// Measures the file resampler (StereoResampler, Good) from each card rate
// (14, 20 and 32 active voices) to 48000 Hz: the passband's largest
// deviation up to 90% of the card's Nyquist frequency, and the strongest
// image (what the resampler lets through above the card's band), both from
// sine tones of 90% of full scale over 4-second windows, whose whole numbers
// of cycles keep each tone in one frequency bin.
//   qolm_bench_resampler_response

#include "host/output/resampler.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <vector>

namespace {

constexpr double OutputRate = 48000;
constexpr double Amplitude = 0.9 * 32767;

// The amplitude of the component at `frequency` in `x`.
double Level(const std::vector<double>& x, double frequency)
{
	double re = 0;
	double im = 0;
	for (std::size_t n = 0; n < x.size(); ++n) {
		const double w = 2 * std::numbers::pi * frequency * static_cast<double>(n) / OutputRate;
		re += x[n] * std::cos(w);
		im += x[n] * std::sin(w);
	}
	return 2 * std::sqrt(re * re + im * im) / static_cast<double>(x.size());
}

// Where a frequency lands in the output's band.
double Fold(double frequency)
{
	frequency = std::fmod(frequency, OutputRate);
	return frequency > OutputRate / 2 ? OutputRate - frequency : frequency;
}

double Db(double level)
{
	return 20 * std::log10(level / Amplitude + 1e-15);
}

} // namespace

int main()
{
	for (const int voices : {14, 20, 32}) {
		const double rate = 617400.0 / voices;
		const double nyquist = rate / 2;
		double passband = 0;
		double image = -400;
		double image_tone = 0;
		double image_at = 0;
		// The strongest images come from tones just below Nyquist, whose
		// images fall at the stop band's start: there the tones are close.
		for (double f = 20; f < nyquist; f += f < 0.85 * nyquist ? 397.25 : f < 0.97 * nyquist ? 37.25 : 4.25) {
			host::StereoResampler resampler(OutputRate, host::StereoResampler::Quality::Good);
			const auto frames = static_cast<std::size_t>(rate * 6);
			std::vector<std::int16_t> in(frames * 2);
			for (std::size_t n = 0; n < frames; ++n) {
				const double x = Amplitude * std::sin(2 * std::numbers::pi * f * static_cast<double>(n) / rate);
				in[2 * n] = static_cast<std::int16_t>(std::lround(x));
			}
			std::vector<std::int16_t> out;
			resampler.Process(in.data(), frames, rate, out);
			resampler.Flush(out);
			std::vector<double> window;
			for (std::size_t n = 48000; n < 5 * 48000; ++n) {
				window.push_back(out[2 * n]);
			}
			if (f <= 0.9 * nyquist) {
				passband = std::max(passband, std::abs(Db(Level(window, f))));
			}
			for (int k = 1; k <= 3; ++k) {
				for (const double component : {k * rate - f, k * rate + f}) {
					const double at = Fold(component);
					if (std::abs(at - f) < 1) {
						continue; // on the tone itself
					}
					const double level = Db(Level(window, at));
					if (level > image) {
						image = level;
						image_tone = f;
						image_at = at;
					}
				}
			}
		}
		std::printf("%d voices (%.2f Hz): passband to %.0f Hz within %.4f dB; strongest image %.1f dB "
		            "(a %.0f Hz tone's, at %.0f Hz)\n",
		            voices, rate, 0.9 * nyquist, passband, image, image_tone, image_at);
	}
	return 0;
}
