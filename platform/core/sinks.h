#pragma once

#include "platform/core/time.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// One displayed picture at its native size, RGB24, rows top to bottom.
struct Frame {
	EmuTime time = 0;         // when it was formed (start of the retrace that ends it)
	std::uint64_t number = 0; // frames formed since power-on, from 0
	int width = 0;
	int height = 0;
	std::uint16_t start_address = 0; // the start address it was scanned from
	// Which picture this is: counted up each time the pixels are formed anew,
	// so frames with the same number have the same pixels (0: none formed).
	std::uint64_t picture = 0;
	std::vector<std::uint8_t> rgb;
};

class FrameSink {
public:
	virtual ~FrameSink() = default;
	virtual void OnFrame(const Frame& frame) = 0;
};

// Sound card output: interleaved stereo 16-bit frames at the card's own rate.
class AudioSink {
public:
	virtual ~AudioSink() = default;
	virtual void OnAudio(const std::int16_t* stereo, std::size_t frames, double rate_hz) = 0;
	// Whether the output is heard as it comes (a device), and so wants its
	// frames a few milliseconds at a time; a file takes longer blocks, which
	// cost fewer hand-overs.
	virtual bool Live() const { return true; }
};

} // namespace platform
