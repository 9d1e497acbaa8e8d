#pragma once

#include "platform/core/sinks.h"

#include <cstdint>
#include <vector>

namespace web {

// Gathers the sound card's output and hands it to the page in pieces, each
// at one rate; the page's audio context runs at the card's rate and the
// browser resamples it to the device.
class PageAudio : public platform::AudioSink {
public:
	void OnAudio(const std::int16_t* stereo, std::size_t frames, double rate_hz) override;
	// Hands over what was gathered.
	void Flush();

private:
	std::vector<std::int16_t> gathered_;
	double rate_ = 0;
};

} // namespace web
