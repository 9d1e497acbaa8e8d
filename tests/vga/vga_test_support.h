#pragma once

#include "platform/pc.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace platform::vga_test {

inline void Sequencer(Pc& pc, std::uint8_t index, std::uint8_t value)
{
	pc.Out16(0x3C4, static_cast<std::uint16_t>(value << 8 | index));
}

inline void Crtc(Pc& pc, std::uint8_t index, std::uint8_t value)
{
	pc.Out16(0x3D4, static_cast<std::uint16_t>(value << 8 | index));
}

inline std::uint8_t ReadCrtc(Pc& pc, std::uint8_t index)
{
	pc.Out8(0x3D4, index);
	return pc.In8(0x3D5);
}

inline void Graphics(Pc& pc, std::uint8_t index, std::uint8_t value)
{
	pc.Out16(0x3CE, static_cast<std::uint16_t>(value << 8 | index));
}

// The show's 360x480 set-up: mode 13h, unchained, page cleared, 28 MHz
// clock, CRTC unlocked, then the timing table.
inline void SetMode360x480(Pc& pc, bool unlock = true)
{
	static constexpr std::array<std::pair<std::uint8_t, std::uint8_t>, 17> Table = {{
	    {0x00, 0x6B},
	    {0x01, 0x59},
	    {0x02, 0x5A},
	    {0x03, 0x8E},
	    {0x04, 0x5E},
	    {0x05, 0x8A},
	    {0x06, 0x0D},
	    {0x07, 0x3E},
	    {0x09, 0x40},
	    {0x10, 0xEA},
	    {0x11, 0xAC},
	    {0x12, 0xDF},
	    {0x13, 0x2D},
	    {0x14, 0x00},
	    {0x15, 0xE7},
	    {0x16, 0x06},
	    {0x17, 0xE3},
	}};
	pc.BiosSetMode(0x13);
	Sequencer(pc, 0x04, 0x06);
	Sequencer(pc, 0x02, 0x0F);
	for (std::uint16_t offset = 0; offset < 43200; offset += 4) {
		pc.VideoStore32(offset, 0);
	}
	Sequencer(pc, 0x00, 0x01);
	pc.Out8(0x3C2, 0xE7);
	Sequencer(pc, 0x00, 0x03);
	if (unlock) {
		Crtc(pc, 0x11, static_cast<std::uint8_t>(ReadCrtc(pc, 0x11) & 0x7F));
	}
	for (const auto& [index, value] : Table) {
		Crtc(pc, index, value);
	}
}

// Unchained 320-wide from mode 13h; 400 lines clears the row doubling.
inline void SetUnchained(Pc& pc, bool four_hundred_lines)
{
	Sequencer(pc, 0x04, 0x06);
	Sequencer(pc, 0x02, 0x0F);
	Crtc(pc, 0x14, 0x00);
	Crtc(pc, 0x17, 0xE3);
	const std::uint8_t max_scan = ReadCrtc(pc, 0x09);
	Crtc(pc, 0x09, four_hundred_lines ? static_cast<std::uint8_t>(max_scan & 0xE0) : max_scan);
}

inline void WaitRetraceStart(Pc& pc)
{
	while (pc.In8(0x3DA) & 0x08) {
	}
	while (!(pc.In8(0x3DA) & 0x08)) {
	}
}

inline void WaitRetraceEnd(Pc& pc)
{
	while (!(pc.In8(0x3DA) & 0x08)) {
	}
	while (pc.In8(0x3DA) & 0x08) {
	}
}

// Keeps the time, size and start address of every frame formed.
struct FrameRecord {
	EmuTime time;
	int width;
	int height;
	std::uint16_t start;
};

class FrameRecorder : public FrameSink {
public:
	explicit FrameRecorder(Pc& pc) { pc.vga().SetFrameSink(this); }
	void OnFrame(const Frame& frame) override
	{
		frames.push_back({frame.time, frame.width, frame.height, frame.start_address});
	}
	std::vector<FrameRecord> frames;
};

// Colour of pixel (x, y) of a frame.
inline std::array<std::uint8_t, 3> PixelAt(const Frame& frame, int x, int y)
{
	const std::size_t i =
	    (static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.width) + static_cast<std::size_t>(x)) * 3;
	return {frame.rgb[i], frame.rgb[i + 1], frame.rgb[i + 2]};
}

} // namespace platform::vga_test
