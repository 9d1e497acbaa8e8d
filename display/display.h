#pragma once

#include "platform/machine.h"

#include <array>
#include <cstdint>
#include <span>
#include <utility>

namespace display {

// CRT controller timing of the 360x480 mode, as (index, value) in the order
// SetMode360x480 writes it: 28 MHz dot clock, 112 character clocks per
// line, 527 lines per frame, 480 displayed.
extern const std::array<std::pair<std::uint8_t, std::uint8_t>, 17> Crtc360Table;

// One DAC record: index, then red, green and blue (0..63).
struct DacEntry {
	std::uint8_t index;
	std::uint8_t red;
	std::uint8_t green;
	std::uint8_t blue;
};

// The display routines every scene shares: mode set-ups, clears, retrace
// waits, display start and DAC loads. They keep no state of their own.
class Display {
public:
	explicit Display(platform::Machine& pc) : pc_(pc) {}

	void SetMode360x480();
	void SetUnchained400();
	void SetUnchained200();
	void ClearPlanes();
	void WaitRetraceStart();
	void WaitRetraceEnd();
	void SetDisplayStart(std::uint16_t offset);

	// The DAC's write index, and one component through its data port; the
	// index advances after every third component.
	void SetDacWriteIndex(std::uint8_t index);
	void WriteDacData(std::uint8_t component);
	// Direct DAC loads: each record's index, then its three components.
	void LoadDacEntries(std::span<const DacEntry> entries);
	// BIOS block load of `count` RGB triples from entry `first` on.
	void BiosLoadPalette(std::uint8_t first, std::uint16_t count, const std::uint8_t* rgb);

	void SetMapMask(std::uint8_t planes);
	void WriteSequencer(std::uint8_t index, std::uint8_t value);
	void WriteCrtc(std::uint8_t index, std::uint8_t value);
	std::uint8_t ReadCrtc(std::uint8_t index);

private:
	platform::Machine& pc_;
};

} // namespace display
