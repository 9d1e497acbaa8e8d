#pragma once

// Where notes start in a rendered signal, and what pitch they have.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace test_support {

// The instants (in samples) where the signal's envelope rises above a
// fraction of its peak after at least `gap` samples below it.
inline std::vector<double> NoteOnsets(const std::vector<int>& signal, double fraction = 0.1, std::size_t gap = 400)
{
	int peak = 0;
	for (const int s : signal) {
		peak = std::max(peak, std::abs(s));
	}
	const int threshold = std::max(1, static_cast<int>(peak * fraction));
	std::vector<double> onsets;
	std::size_t quiet = gap;
	for (std::size_t i = 0; i < signal.size(); ++i) {
		if (std::abs(signal[i]) >= threshold) {
			if (quiet >= gap) {
				onsets.push_back(static_cast<double>(i));
			}
			quiet = 0;
		} else {
			++quiet;
		}
	}
	return onsets;
}

// Frequency of a signal from its rising zero crossings, each placed between
// samples by linear interpolation.
inline double ZeroCrossingFrequency(const std::vector<int>& signal, double rate_hz)
{
	double first = -1;
	double last = -1;
	int crossings = 0;
	for (std::size_t i = 1; i < signal.size(); ++i) {
		if (signal[i - 1] < 0 && signal[i] >= 0) {
			const double at = static_cast<double>(i - 1) +
			                  static_cast<double>(-signal[i - 1]) / static_cast<double>(signal[i] - signal[i - 1]);
			if (first < 0) {
				first = at;
			}
			last = at;
			++crossings;
		}
	}
	return crossings < 2 ? 0.0 : (crossings - 1) * rate_hz / (last - first);
}

} // namespace test_support
