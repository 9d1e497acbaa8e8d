#pragma once

#include "platform/core/clock.h"
#include "platform/core/io_device.h"
#include "platform/core/sinks.h"

#include <cstdint>

namespace platform {

// The VGA: four 64 KiB planes, sequencer, graphics controller, attribute
// controller, CRT controller, miscellaneous output, DAC and input status.
// The picture of each frame is derived from the registers alone.
class Vga : public IoDevice, public TimedDevice {
public:
	explicit Vga(Clock& clock);
	~Vga() override;

	// Ports 3C0h-3CFh and 3D4h/3D5h/3DAh.
	std::uint8_t In8(std::uint16_t port) override;
	void Out8(std::uint16_t port, std::uint8_t value) override;

	// A processor store or load at a physical address in A0000h-BFFFFh,
	// mapped to the planes by the graphics controller and memory mode.
	void WriteMemory(std::uint32_t address, std::uint8_t value);
	std::uint8_t ReadMemory(std::uint32_t address);

	// Retrace start: forms the frame just scanned and latches the start address.
	EmuTime NextEventTime() const override;
	void RunEvent(EmuTime at) override;

	void SetFrameSink(FrameSink* sink);
	// The last frame formed (empty before the first).
	const Frame& LastFrame() const;

	// Direct views for tests and the BIOS.
	std::uint8_t Plane(int plane, std::uint16_t offset) const;
	const std::uint8_t* DacEntry(int index) const; // three 6-bit components
};

} // namespace platform
