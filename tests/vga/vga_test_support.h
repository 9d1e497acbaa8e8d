/*
 * Lets tests drive the emulated VGA through its ports and examine the frames it forms. Register
 * writes and retrace waits use the Pc's port calls, mode set-ups go through a short-lived Display,
 * and a recorder installed as the frame sink logs frames as they are delivered.
 */
#pragma once

#include "display/display.h"
#include "platform/pc.h"
#include "platform/vga/vga_ports.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace platform::vga_test {

inline void Sequencer(Pc& pc, std::uint8_t index, std::uint8_t value)
{
	// One word write sets both ports: the low byte selects the register and the high byte is its
	// data, so index 2 with value 0x0F goes out as 0x0F02.
	pc.Out16(vga::SequencerIndexPort, static_cast<std::uint16_t>(value << 8 | index));
}

inline void Crtc(Pc& pc, std::uint8_t index, std::uint8_t value)
{
	pc.Out16(vga::CrtcIndexPort, static_cast<std::uint16_t>(value << 8 | index));
}

inline std::uint8_t ReadCrtc(Pc& pc, std::uint8_t index)
{
	pc.Out8(vga::CrtcIndexPort, index);
	return pc.In8(vga::CrtcDataPort);
}

inline void Graphics(Pc& pc, std::uint8_t index, std::uint8_t value)
{
	pc.Out16(vga::GraphicsIndexPort, static_cast<std::uint16_t>(value << 8 | index));
}

// The show's own set-ups: 360x480, and unchained 320-wide from mode 13h
// with 400 or 200 lines.
inline void SetMode360x480(Pc& pc)
{
	display::Display(pc).SetMode360x480();
}

inline void SetUnchained(Pc& pc, bool four_hundred_lines)
{
	display::Display display(pc);
	if (four_hundred_lines) {
		display.SetUnchained400();
	} else {
		display.SetUnchained200();
	}
}

inline void WaitRetraceStart(Pc& pc)
{
	// Lets a retrace already under way finish, so the return is at a fresh start and not somewhere
	// inside one.
	while (pc.In8(vga::InputStatus1Port) & vga::VerticalRetraceBit) {
	}
	while (!(pc.In8(vga::InputStatus1Port) & vga::VerticalRetraceBit)) {
	}
}

inline void WaitRetraceEnd(Pc& pc)
{
	while (!(pc.In8(vga::InputStatus1Port) & vga::VerticalRetraceBit)) {
	}
	while (pc.In8(vga::InputStatus1Port) & vga::VerticalRetraceBit) {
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
	// Rows are packed at 3 bytes a pixel: (2, 1) at width 320 starts at byte 966. The caller keeps
	// x and y inside the frame.
	const std::size_t i =
	    (static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.width) + static_cast<std::size_t>(x)) * 3;
	return {frame.rgb[i], frame.rgb[i + 1], frame.rgb[i + 2]};
}

} // namespace platform::vga_test
