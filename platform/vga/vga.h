#pragma once

#include "platform/core/clock.h"
#include "platform/core/io_device.h"
#include "platform/core/port_bus.h"
#include "platform/core/sinks.h"
#include "platform/core/zeroed_memory.h"
#include "platform/vga/vga_registers.h"
#include "platform/vga/vga_render.h"
#include "platform/vga/vga_timing.h"

#include <algorithm>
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
	inline void WriteMemory(std::uint32_t address, std::uint8_t value);
	std::uint8_t ReadMemory(std::uint32_t address);
	// A string store: `count` bytes from `values` at consecutive addresses
	// from `address`, each exactly as WriteMemory would store it, in order.
	void StoreRun(std::uint32_t address, const std::uint8_t* values, std::size_t count);

	// Retrace start: forms the frame just scanned and latches the start address.
	EmuTime NextEventTime() const override;
	const EmuTime* NextEventTimeField() const override { return &next_retrace_time_; }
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

	// A write to the data port of register `index` (the index port's value).
	void WriteSequencer(int index, std::uint8_t value);
	void WriteGraphics(int index, std::uint8_t value);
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
	// The planes and what a planar store needs, in a struct of no virtual
	// functions: the undefined-behaviour sanitizer checks the dynamic type
	// of a polymorphic object at each member call and access, which would
	// cost more than the store itself.
	struct PlaneMemory {
		ZeroedPtr<VgaPlanes> planes;
		AccessPlan plan;
		bool plan_stale = true;
		// Whether a store changed a byte since the last picture, and the
		// plane offsets it changed.
		bool changed = true;
		std::uint16_t changed_low = 0xFFFF;
		std::uint16_t changed_high = 0;

		// A store into a plane, noting whether it changed the picture's memory.
		void Store(int plane, std::uint16_t offset, std::uint8_t value)
		{
			std::uint8_t& cell = (*planes)[static_cast<std::size_t>(plane)][offset];
			if (cell != value) {
				cell = value;
				changed = true;
				changed_low = std::min(changed_low, offset);
				changed_high = std::max(changed_high, offset);
			}
		}
		// The same byte into each plane of `mask`.
		void StoreEach(std::uint8_t mask, std::uint16_t offset, std::uint8_t value)
		{
			for (int p = 0; p < 4; ++p) {
				if (mask >> p & 1) {
					Store(p, offset, value);
				}
			}
		}
		// A planar program's store (current plan, unchained, plain modes):
		// each enabled plane takes the byte as it is. False, storing
		// nothing, under any other set-up.
		bool StorePlanar(std::uint32_t address, std::uint8_t value)
		{
			if (plan_stale || plan.chain4 || plan.odd_even_writes || !plan.Plain()) {
				return false;
			}
			// Unsigned: an address below the window is far beyond its size.
			const std::uint32_t distance = address - plan.window_base;
			if (distance < plan.window_size) {
				StoreEach(plan.map_mask, static_cast<std::uint16_t>(distance), value);
			}
			return true;
		}
	};
	const AccessPlan& Plan()
	{
		if (memory_.plan_stale) {
			WorkOutPlan();
		}
		return memory_.plan;
	}
	void WorkOutPlan();

	// The plane offset of a processor access at a physical address; -1
	// outside the window.
	std::int32_t WindowOffset(std::uint32_t address)
	{
		const AccessPlan& plan = Plan();
		const std::uint32_t distance = address - plan.window_base;
		return distance < plan.window_size ? static_cast<std::int32_t>(distance & 0xFFFF) : -1;
	}
	// A store under any write set-up.
	void WriteMemoryThroughPlan(std::uint32_t address, std::uint8_t value);
	void LoadLatches(std::uint16_t plane_offset);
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
	PlaneMemory memory_;
	std::array<std::uint8_t, 4> latch_{};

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
	// changed keeps it: the planes' changes (memory_), the registers, the
	// start address and the blink phase.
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

inline void Vga::WriteMemory(std::uint32_t address, std::uint8_t value)
{
	if (!memory_.StorePlanar(address, value)) {
		WriteMemoryThroughPlan(address, value);
	}
}

} // namespace platform
