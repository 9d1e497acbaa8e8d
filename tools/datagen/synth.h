#pragma once

// Synthesised instruments of the module: 8-bit signed samples with their loops.

#include <cstdint>
#include <string>
#include <vector>

namespace datagen {

struct Instrument {
	std::vector<std::int8_t> data; // even length
	std::size_t loopStart = 0;     // bytes; both 0 for a one-shot sample
	std::size_t loopLength = 0;
};

// Builds the instrument of the given kind ("kick", "snare", "hat", "openhat", "crash",
// "bass", "lead", "pad"); an unknown kind gives an empty instrument.
Instrument Synthesise(const std::string& kind);

} // namespace datagen
