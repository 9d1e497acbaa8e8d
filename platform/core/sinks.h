#pragma once

#include "platform/core/time.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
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
};

// What the machine tells about the program's use of BIOS and DOS, for the
// event log and for tests. Texts are UTF-8.
class MachineObserver {
public:
	virtual ~MachineObserver() = default;
	virtual void OnModeSet(EmuTime, std::uint8_t /*mode*/) {}
	virtual void OnPrint(EmuTime, std::string_view /*text*/) {}
	// The same text with a line break wherever the screen wrapped it: what
	// a terminal's copy of the screen shows.
	virtual void OnPrintedLines(EmuTime, std::string_view /*text*/) {}
	virtual void OnOpen(EmuTime, std::string_view /*dos_name*/, bool /*opened*/) {}
	virtual void OnKeyRead(EmuTime, std::uint8_t /*scan_code*/, std::uint8_t /*character*/) {}
	virtual void OnTimerDivisor(EmuTime, std::uint32_t /*divisor*/) {}
	virtual void OnVectorChange(EmuTime, std::uint8_t /*vector*/) {}
	virtual void OnExit(EmuTime, int /*code*/) {}
};

} // namespace platform
