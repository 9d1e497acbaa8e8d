#include "synth.h"

#include <algorithm>
#include <cmath>

namespace datagen {
namespace {

// Drums are made at the rate of note C-3 (period 214), cymbals at the rate of B-3 (period
// 113, the highest note) so that they reach up to 15 kHz, tones at the rate of C-2 (period
// 428); a tone of f Hz at 8363 Hz then sounds at f when played at C-2.
constexpr double DrumRate = 16726.0;
constexpr double CymbalRate = 3579364.0 / 113.0;
constexpr double ToneRate = 8363.0;
constexpr double Pi = 3.14159265358979323846;

// Sine of a phase given in turns, from a polynomial so that every platform gives the same bits.
double Sine(double turns)
{
	double x = turns - std::floor(turns); // 0..1
	x = x < 0.5 ? x : x - 1.0;            // -0.5..0.5
	if (x > 0.25)
		x = 0.5 - x; // fold onto -0.25..0.25
	if (x < -0.25)
		x = -0.5 - x;
	const double a = 2.0 * Pi * x;
	const double a2 = a * a;
	return a * (1.0 - a2 / 6.0 * (1.0 - a2 / 20.0 * (1.0 - a2 / 42.0 * (1.0 - a2 / 72.0))));
}

struct Noise {
	std::uint32_t state;
	double Next()
	{
		state = state * 1664525u + 1013904223u;
		return static_cast<double>(state >> 8) / 8388607.5 - 1.0;
	}
};

// Scales to near full scale and converts to 8 bits; pads to an even length.
std::vector<std::int8_t> ToBytes(const std::vector<double>& wave)
{
	double peak = 1e-9;
	for (double v : wave)
		peak = std::max(peak, std::fabs(v));
	std::vector<std::int8_t> out;
	for (double v : wave) {
		const double s = std::clamp(v / peak * 126.0, -127.0, 127.0);
		out.push_back(static_cast<std::int8_t>(s < 0 ? s - 0.5 : s + 0.5));
	}
	if (out.size() % 2 != 0)
		out.push_back(out.back());
	return out;
}

// Soft saturation: raises a sound's level against its peak, as a hardware compressor would.
double Drive(double v, double amount)
{
	return std::tanh(v * amount) / std::tanh(amount);
}

// A one-shot sample stops on its last byte and the voice holds it: fade the last `fade`
// samples out so that the voice comes to rest at zero.
std::vector<double> EndAtZero(std::vector<double> wave, std::size_t fade)
{
	fade = std::min(fade, wave.size());
	for (std::size_t i = 0; i < fade; ++i) {
		const double left = static_cast<double>(fade - 1 - i) / static_cast<double>(fade);
		wave[wave.size() - fade + i] *= left * left;
	}
	return wave;
}

Instrument Kick()
{
	std::vector<double> w;
	double phase = 0, sweep = 1.0, amp = 1.0;
	const int n = static_cast<int>(DrumRate * 0.32);
	for (int i = 0; i < n; ++i) {
		const double f = 45.0 + 110.0 * sweep;
		phase += f / DrumRate;
		sweep *= 0.9975;
		amp *= i < 200 ? 1.0 : 0.99965;
		const double click = i < 40 ? (40 - i) / 40.0 * 0.4 : 0.0;
		const double v = Sine(phase) * amp + click * Sine(phase * 7.0);
		w.push_back(std::clamp(v * 1.3, -1.0, 1.0));
	}
	return {ToBytes(EndAtZero(w, 256)), 0, 0};
}

Instrument Snare()
{
	std::vector<double> w;
	Noise noise{12345};
	double phase = 0, body = 1.0, hiss = 1.0, last = 0;
	const int n = static_cast<int>(DrumRate * 0.26);
	for (int i = 0; i < n; ++i) {
		phase += (190.0 - 40.0 * (1.0 - body)) / DrumRate;
		body *= 0.9985;
		hiss *= 0.99955;
		const double raw = noise.Next();
		const double bright = raw - 0.6 * last; // tilt the noise upward
		last = raw;
		w.push_back(Drive(Sine(phase) * body * 0.8 + bright * hiss * 0.75, 2.0));
	}
	return {ToBytes(EndAtZero(w, 256)), 0, 0};
}

// High-passed noise with an exponential decay of time constant `seconds`.
Instrument Cymbal(double length, double decaySeconds, std::uint32_t seed)
{
	std::vector<double> w;
	Noise noise{seed};
	const double decay = std::exp(-1.0 / (decaySeconds * CymbalRate));
	double amp = 1.0, a = 0, b = 0;
	const int n = static_cast<int>(CymbalRate * length);
	for (int i = 0; i < n; ++i) {
		const double x = noise.Next();
		const double high = x - a; // first difference twice: a steep high pass
		a = x;
		const double higher = high - b;
		b = high;
		amp *= decay;
		w.push_back((0.7 * higher + 0.3 * high) * amp);
	}
	return {ToBytes(EndAtZero(w, 128)), 0, 0};
}

// A looped tone: an attack part of `attack` bytes, then a loop of `loop` bytes (even) that
// holds a whole number of cycles. `voice` gives the wave for a byte index and the time in
// seconds since the start; its filters keep state from call to call. A tone without an
// attack is run through one loop first, so its filters are settled and the loop's last byte
// runs on into its first without a step. The loop's mean is taken off the whole sample.
template <typename Voice> Instrument Tone(std::size_t attack, std::size_t loop, Voice voice)
{
	if (attack == 0) {
		for (std::size_t i = 0; i < loop; ++i)
			voice(i, static_cast<double>(i) / ToneRate);
	}
	std::vector<double> w;
	for (std::size_t i = 0; i < attack + loop; ++i)
		w.push_back(voice(i, static_cast<double>(i) / ToneRate));
	double mean = 0;
	for (std::size_t i = attack; i < attack + loop; ++i)
		mean += w[i];
	mean /= static_cast<double>(loop);
	for (double& v : w)
		v -= mean;
	return {ToBytes(w), attack, loop};
}

Instrument Bass()
{
	// C-2 sounds C3 (130.81 Hz): 28 cycles in 1790 bytes.
	const double period = 1790.0 / 28.0;
	double low = 0, low2 = 0;
	return Tone(1790 * 2, 1790, [&](std::size_t i, double t) {
		const double ph = static_cast<double>(i) / period;
		const double saw = 2.0 * (ph - std::floor(ph)) - 1.0;
		const double square = (ph - std::floor(ph)) < 0.5 ? 0.6 : -0.6;
		const double env = t < 0.25 ? 1.0 - t / 0.25 : 0.0; // filter sweep, settled before the loop
		const double k = 0.12 + 0.45 * env;
		low += k * (saw * 0.7 + square * 0.5 - low);
		low2 += k * (low - low2);
		return Drive(low2, 12.0);
	});
}

Instrument Lead()
{
	// C-2 sounds C4 (261.6 Hz): three pulses of 239, 240 and 241 cycles in 7672 bytes, their
	// phases apart so that their edges never meet.
	const double loop = 7672.0;
	double smooth = 0;
	return Tone(0, 7672, [&](std::size_t i, double) {
		double v = 0;
		const double cycles[3] = {239.0, 240.0, 241.0};
		const double widths[3] = {0.30, 0.5, 0.36};
		const double phases[3] = {0.0, 0.37, 0.71};
		for (int o = 0; o < 3; ++o) {
			const double ph = static_cast<double>(i) * cycles[o] / loop + phases[o];
			v += (ph - std::floor(ph)) < widths[o] ? 1.0 : -1.0;
		}
		smooth += 0.55 * (v - smooth);
		return Drive(smooth / 3.0, 2.0);
	});
}

Instrument Pad()
{
	// C-2 sounds C4: detuned saws of 238, 240 and 242 cycles in 7672 bytes and one an octave
	// up, softened; their phases apart so that their resets never meet.
	const double loop = 7672.0;
	double low = 0;
	return Tone(0, 7672, [&](std::size_t i, double) {
		double v = 0;
		const double cycles[4] = {238.0, 240.0, 242.0, 480.0};
		const double gains[4] = {0.8, 1.0, 0.8, 0.35};
		const double phases[4] = {0.0, 0.29, 0.61, 0.13};
		for (int o = 0; o < 4; ++o) {
			const double ph = static_cast<double>(i) * cycles[o] / loop + phases[o];
			v += gains[o] * (2.0 * (ph - std::floor(ph)) - 1.0);
		}
		low += 0.3 * (v - low);
		return Drive(low, 1.5);
	});
}

} // namespace

Instrument Synthesise(const std::string& kind)
{
	Instrument inst;
	if (kind == "kick")
		inst = Kick();
	else if (kind == "snare")
		inst = Snare();
	else if (kind == "hat")
		inst = Cymbal(0.06, 0.04, 777);
	else if (kind == "openhat")
		inst = Cymbal(0.32, 0.24, 991);
	else if (kind == "crash")
		inst = Cymbal(1.3, 0.5, 4242);
	else if (kind == "bass")
		inst = Bass();
	else if (kind == "lead")
		inst = Lead();
	else if (kind == "pad")
		inst = Pad();
	return inst;
}

} // namespace datagen
