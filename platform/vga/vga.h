#pragma once

#include "platform/core/clock.h"
#include "platform/core/io_device.h"
#include "platform/core/port_bus.h"
#include "platform/core/sinks.h"
#include "platform/core/zeroed_memory.h"
#include "platform/vga/vga_registers.h"
#include "platform/vga/vga_render.h"
#include "platform/vga/vga_timing.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// The VGA: four 64 KiB planes, sequencer, graphics controller, attribute
// controller, CRT controller, miscellaneous output, DAC and input status.
// The picture of each frame is derived from the registers alone.
class Vga : public IoDevice, public TimedDevice {
public:
	explicit Vga(Clock& clock);
	~Vga() override;

	// Ports 3C0h-3CFh, and the CRTC and Input Status 1 at 3D4h/3D5h/3DAh
	// or 3B4h/3B5h/3BAh as Miscellaneous Output bit 0 selects.
	void ClaimPorts(PortBus& bus);
	std::uint8_t In8(std::uint16_t port) override;
	void Out8(std::uint16_t port, std::uint8_t value) override;
	// A word: the low byte at the port, the high byte at the next one.
	void Out16(std::uint16_t port, std::uint16_t value) override;

	// A processor store or load at a physical address in A0000h-BFFFFh,
	// mapped to the planes by the graphics controller and memory mode.
	void WriteMemory(std::uint32_t address, std::uint8_t value);
	std::uint8_t ReadMemory(std::uint32_t address);
	// A string store: `count` bytes from `values` at consecutive addresses
	// from `address`, each exactly as WriteMemory would store it, in order.
	void StoreRun(std::uint32_t address, const std::uint8_t* values, std::size_t count);

	// Retrace start: forms the frame just scanned and latches the start address.
	EmuTime NextEventTime() const override;
	void RunEvent(EmuTime at) override;

	void SetFrameSink(FrameSink* sink);
	// Whether retraces form pictures (the default). A machine nobody looks
	// at (an audio-only front end) turns it off; the timing is unchanged.
	void SetFormsPictures(bool forms) { forms_pictures_ = forms; }
	// The last frame formed (empty before the first).
	const Frame& LastFrame() const;
	// Frames scanned since power-on, whether pictures are formed or not.
	std::uint64_t FramesScanned() const { return frame_count_; }
	// The retrace start at which the picture can next differ from the last
	// one if nothing is written meanwhile: the next one once memory, the
	// registers or the start address changed, else the next blink phase the
	// picture shows; Never for a still picture. A host that knows nothing
	// else runs may sleep until then.
	EmuTime NextPictureChange() const;

	// Direct views for tests and the BIOS.
	std::uint8_t Plane(int plane, std::uint16_t offset) const;
	const std::uint8_t* DacEntry(int index) const; // three 6-bit components
	const VgaRegisters& registers() const { return regs_; }
	const DisplayTiming& timing() const { return timing_; }
	// Input Status 1 at the clock's current instant, without the side effect
	// on the attribute flip-flop.
	std::uint8_t InputStatus1() const;
	// The next instant after now at which Input Status 1 bit 3 (vertical
	// retrace) changes, or Never when it holds for good under the present
	// timing; lets a polling loop skip ahead, or know it waits in vain.
	EmuTime NextRetraceEdge() const;

private:
	// Position of the raster in the current frame.
	struct RasterPosition {
		int line = 0;
		std::int64_t dot = 0; // within the line
	};

	void WriteCrtc(std::uint8_t index, std::uint8_t value);
	void WriteAttribute(std::uint8_t value);
	void WriteDacData(std::uint8_t value);
	std::uint8_t ReadDacData();
	bool CrtcPort(std::uint16_t port, std::uint16_t colour_port) const;

	// What a processor access does under the present registers: worked out
	// once after a write to Miscellaneous Output, the sequencer or the
	// graphics controller rather than decoded from them at every store.
	struct AccessPlan {
		std::uint32_t window_base = 0;
		std::uint32_t window_size = 0; // 0 while processor access is off
		std::uint8_t map_mask = 0;
		bool chain4 = false;
		bool odd_even_writes = false;
		// Write mode 0, no rotation, no logical function, every bit of the
		// bit mask.
		bool plain_modes = false;
		std::uint8_t enable_set_reset = 0;

		// Whether stores replace the enabled planes' bytes with the
		// processor's byte as it is: plain modes and no set/reset on an
		// enabled plane.
		bool Plain() const { return plain_modes && (enable_set_reset & map_mask) == 0; }
	};
	const AccessPlan& Plan();

	// The plane offset of a processor access at a physical address; -1
	// outside the window.
	std::int32_t WindowOffset(std::uint32_t address);
	void LoadLatches(std::uint16_t plane_offset);
	// A store into a plane, noting whether it changed the picture's memory.
	void StorePlane(int plane, std::uint16_t offset, std::uint8_t value);
	// A run through the plain-store path when it applies to the whole of it
	// (inside the window, no wrap of the plane offset); false otherwise.
	bool PlainRun(std::uint32_t address, const std::uint8_t* values, std::size_t count);
	// Stores `count` bytes into one plane from `offset` on, noting the span
	// that changed in `low` and `high`; whether any byte changed.
	bool CopyToPlane(int plane, std::uint32_t offset, const std::uint8_t* values, std::size_t count, std::uint32_t& low,
	                 std::uint32_t& high);

	// Timing: a dot counter from an epoch, exact in integers.
	std::int64_t DotAt(EmuTime t) const;
	EmuTime TimeOfDot(std::int64_t dot) const;
	RasterPosition PositionAt(EmuTime t) const;
	// Recomputes the raster from the registers after a write that may change
	// it, keeping the current line and dot.
	void Retime();
	void ScheduleRetrace(std::int64_t current, bool allow_now);

	Clock& clock_;
	VgaRegisters regs_;
	ZeroedPtr<VgaPlanes> planes_;
	std::array<std::uint8_t, 4> latch_{};
	AccessPlan plan_;
	bool plan_stale_ = true;

	std::uint8_t sr_index_ = 0;
	std::uint8_t gc_index_ = 0;
	std::uint8_t cr_index_ = 0;
	std::uint8_t ac_index_ = 0;
	bool ac_expect_data_ = false;
	std::uint8_t feature_control_ = 0;

	std::uint8_t dac_write_index_ = 0;
	std::uint8_t dac_read_index_ = 0;
	int dac_write_component_ = 0;
	int dac_read_component_ = 0;
	std::array<std::uint8_t, 3> dac_pending_{};
	bool dac_reading_ = false;

	DisplayTiming timing_;
	EmuTime epoch_time_ = 0;
	std::int64_t epoch_dot_ = 0;
	std::int64_t next_retrace_dot_ = 0;
	EmuTime next_retrace_time_ = Never;
	// Dot of the last retrace start that formed a frame, or -1: a timing
	// write later in that dot must not form the frame again.
	std::int64_t last_retrace_dot_ = -1;
	// Several timing writes at one instant all start from the raster as it
	// was before the first of them.
	struct RetimeBase {
		EmuTime instant = -1;
		bool running = false;
		RasterPosition position;
		bool retrace_done = false; // its retrace has formed its frame
		EmuTime dot_start = 0;     // instant the current dot began
		EmuTime epoch_time = 0;
		std::int64_t dots_since_epoch = 0;
		std::int64_t rate_num = 0;
		std::int64_t rate_den = 1;
	};
	RetimeBase retime_;

	// Input Status 1 holds between raster edges (display end, line end):
	// the value and the instants it holds over, so a polling loop reads it
	// without recomputing the raster position.
	mutable EmuTime status_from_ = -1;
	mutable EmuTime status_until_ = -1;
	mutable std::uint8_t status_value_ = 0;

	std::uint16_t latched_start_ = 0;
	std::uint64_t frame_count_ = 0;
	Frame last_frame_;
	// What the last picture was formed from, so that a frame with nothing
	// changed keeps it: a plane store that changed a byte since, the
	// registers, the start address and the blink phase.
	bool planes_changed_ = true;
	// The plane offsets written with a new value since the last picture.
	std::uint16_t changed_low_ = 0xFFFF;
	std::uint16_t changed_high_ = 0;
	VgaRegisters rendered_regs_;
	std::uint16_t rendered_start_ = 0;
	std::uint64_t rendered_phase_ = 0;
	// The blink phase bits the last picture depends on (RenderFrame's).
	std::uint64_t phase_mask_ = 0;
	// The pictures of the other blink phases, from the same sources as the
	// last one (picture 0 once they changed), and their phases.
	std::array<Frame, 3> spare_frames_;
	std::array<std::uint64_t, 3> spare_phases_{};
	std::uint64_t picture_count_ = 0;
	std::vector<ScanLine> scan_lines_;
	FrameSink* sink_ = nullptr;
	bool forms_pictures_ = true;
};

} // namespace platform
