#include "platform/vga/vga.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

std::uint8_t RotateRight(std::uint8_t value, int count)
{
	count &= 7;
	return static_cast<std::uint8_t>((value >> count) | (value << ((8 - count) & 7)));
}

} // namespace

Vga::Vga(Clock& clock) : clock_(clock), memory_{.planes = MakeZeroed<VgaPlanes>(), .plan = {}} {}

Vga::~Vga() = default;

void Vga::ClaimPorts(PortBus& bus)
{
	bus.Claim(vga::FirstFixedPort, vga::FixedPortCount, this);
	bus.Claim(vga::CrtcIndexPort, 2, this);
	bus.Claim(vga::InputStatus1Port, 1, this);
	bus.Claim(vga::MonoCrtcIndexPort, 2, this);
	bus.Claim(vga::MonoInputStatus1Port, 1, this);
}

bool Vga::CrtcPort(std::uint16_t port, std::uint16_t colour_port) const
{
	// The CRTC and Input Status 1 answer at 3Dxh or 3Bxh, never both.
	constexpr std::uint16_t ColourToMono = vga::CrtcIndexPort - vga::MonoCrtcIndexPort;
	return port == (regs_.ColourIo() ? colour_port : colour_port - ColourToMono);
}

std::uint8_t Vga::In8(std::uint16_t port)
{
	switch (port) {
	case vga::AttributePort:
		return static_cast<std::uint8_t>(ac_index_ |
		                                 (regs_.palette_address_source ? vga::AttributePaletteSourceBit : 0));
	case vga::AttributeReadPort:
		return ac_index_ < vga::AttributeCount ? regs_.ac[ac_index_] : 0;
	case vga::MiscOutputPort: // Input Status 0: no retrace interrupt pending
		return 0x00;
	case vga::SequencerIndexPort:
		return sr_index_;
	case vga::SequencerDataPort:
		return sr_index_ < vga::SequencerCount ? regs_.sr[sr_index_] : 0xFF;
	case vga::DacMaskPort:
		return regs_.pel_mask;
	case vga::DacReadIndexPort: // DAC state: 11b after a read index, 00b after a write index
		return dac_reading_ ? 0x03 : 0x00;
	case vga::DacWriteIndexPort:
		return dac_write_index_;
	case vga::DacDataPort:
		return ReadDacData();
	case vga::FeatureControlReadPort:
		return feature_control_;
	case vga::MiscOutputReadPort:
		return regs_.misc;
	case vga::GraphicsIndexPort:
		return gc_index_;
	case vga::GraphicsDataPort:
		return gc_index_ < vga::GraphicsCount ? regs_.gc[gc_index_] : 0xFF;
	default:
		break;
	}
	if (CrtcPort(port, vga::CrtcIndexPort)) {
		return cr_index_;
	}
	if (CrtcPort(port, vga::CrtcDataPort)) {
		return cr_index_ < vga::CrtcCount ? regs_.cr[cr_index_] : 0xFF;
	}
	if (CrtcPort(port, vga::InputStatus1Port)) {
		// Reading Input Status 1 returns the attribute flip-flop to the index.
		ac_expect_data_ = false;
		return InputStatus1();
	}
	return 0xFF;
}

void Vga::Out8(std::uint16_t port, std::uint8_t value)
{
	switch (port) {
	case vga::AttributePort:
		WriteAttribute(value);
		return;
	case vga::MiscOutputPort:
		regs_.misc = value;
		memory_.plan_stale = true;
		Retime();
		return;
	case vga::SequencerIndexPort:
		sr_index_ = value & 0x07;
		return;
	case vga::SequencerDataPort:
		WriteSequencer(sr_index_, value);
		return;
	case vga::DacMaskPort:
		regs_.pel_mask = value;
		return;
	case vga::DacReadIndexPort:
		dac_read_index_ = value;
		dac_read_component_ = 0;
		dac_reading_ = true;
		return;
	case vga::DacWriteIndexPort:
		dac_write_index_ = value;
		dac_write_component_ = 0;
		dac_reading_ = false;
		return;
	case vga::DacDataPort:
		WriteDacData(value);
		return;
	case vga::GraphicsIndexPort:
		gc_index_ = value & 0x0F;
		return;
	case vga::GraphicsDataPort:
		WriteGraphics(gc_index_, value);
		return;
	default:
		break;
	}
	if (CrtcPort(port, vga::CrtcIndexPort)) {
		cr_index_ = value & 0x1F;
	} else if (CrtcPort(port, vga::CrtcDataPort)) {
		WriteCrtc(cr_index_, value);
	} else if (CrtcPort(port, vga::InputStatus1Port)) {
		feature_control_ = value;
	}
}

void Vga::Out16(std::uint16_t port, std::uint16_t value)
{
	const auto low = static_cast<std::uint8_t>(value);
	const auto high = static_cast<std::uint8_t>(value >> 8);
	// An index and its data in one word, the way planar programs set the
	// sequencer and graphics registers: straight to the register.
	if (port == vga::SequencerIndexPort) {
		sr_index_ = low & 0x07;
		WriteSequencer(low & 0x07, high);
		return;
	}
	if (port == vga::GraphicsIndexPort) {
		gc_index_ = low & 0x0F;
		WriteGraphics(low & 0x0F, high);
		return;
	}
	Vga::Out8(port, low);
	Vga::Out8(static_cast<std::uint16_t>(port + 1), high);
}

void Vga::WriteSequencer(int index, std::uint8_t value)
{
	// Map Mask changes at nearly every store of a planar program: it alone
	// is no reason to work the plan out again.
	if (index == vga::SequencerMapMask) {
		regs_.sr[vga::SequencerMapMask] = value;
		memory_.plan.map_mask = static_cast<std::uint8_t>(value & vga::SequencerPlanes.Mask());
		return;
	}
	if (index < vga::SequencerCount) {
		regs_.sr[static_cast<std::size_t>(index)] = value;
		memory_.plan_stale = true;
		// Of the sequencer, only Clocking Mode (dot clock and character
		// width) moves the raster.
		if (index == vga::SequencerClockingMode) {
			Retime();
		}
	}
}

void Vga::WriteGraphics(int index, std::uint8_t value)
{
	if (index < vga::GraphicsCount) {
		regs_.gc[static_cast<std::size_t>(index)] = value;
		memory_.plan_stale = true;
	}
}

void Vga::WriteCrtc(std::uint8_t index, std::uint8_t value)
{
	if (index >= vga::CrtcCount) {
		return;
	}
	// Vertical Retrace End bit 7 protects CR00-CR07, all but the line
	// compare bit 8 in the Overflow register.
	if (index <= vga::CrtcLastProtected && (regs_.cr[vga::CrtcVerticalRetraceEnd] & vga::CrtcProtectBit)) {
		if (index != vga::CrtcOverflow) {
			return;
		}
		value = static_cast<std::uint8_t>((regs_.cr[vga::CrtcOverflow] & ~vga::CrtcLineCompare8Bit) |
		                                  (value & vga::CrtcLineCompare8Bit));
	}
	regs_.cr[index] = value;
	Retime();
}

void Vga::WriteAttribute(std::uint8_t value)
{
	if (!ac_expect_data_) {
		ac_index_ = static_cast<std::uint8_t>(vga::AttributeIndex.Get(value));
		regs_.palette_address_source = (value & vga::AttributePaletteSourceBit) != 0;
	} else if (ac_index_ < vga::AttributeCount) {
		// The palette registers belong to the display while it reads them.
		if (ac_index_ >= vga::AttributeModeControl || !regs_.palette_address_source) {
			regs_.ac[ac_index_] = value;
		}
	}
	ac_expect_data_ = !ac_expect_data_;
}

void Vga::WriteDacData(std::uint8_t value)
{
	// Components are held until the third (blue) one commits the entry.
	dac_pending_[static_cast<std::size_t>(dac_write_component_)] = value & 0x3F;
	if (++dac_write_component_ == 3) {
		regs_.dac[dac_write_index_] = dac_pending_;
		++dac_write_index_;
		dac_write_component_ = 0;
	}
}

std::uint8_t Vga::ReadDacData()
{
	const std::uint8_t value = regs_.dac[dac_read_index_][static_cast<std::size_t>(dac_read_component_)];
	if (++dac_read_component_ == 3) {
		++dac_read_index_;
		dac_read_component_ = 0;
	}
	return value;
}

void Vga::WorkOutPlan()
{
	// The memory map of Graphics Miscellaneous chooses the processor window.
	static constexpr std::uint32_t WindowBase[4] = {0xA0000, 0xA0000, 0xB0000, 0xB8000};
	static constexpr std::uint32_t WindowSize[4] = {0x20000, 0x10000, 0x8000, 0x8000};
	const int select = vga::GraphicsMemoryMap.Get(regs_.gc[vga::GraphicsMiscellaneous]);
	const std::uint8_t rotate = regs_.gc[vga::GraphicsDataRotate];
	memory_.plan.window_base = WindowBase[select];
	memory_.plan.window_size = regs_.CpuAccessEnabled() ? WindowSize[select] : 0;
	memory_.plan.map_mask = static_cast<std::uint8_t>(vga::SequencerPlanes.Get(regs_.sr[vga::SequencerMapMask]));
	memory_.plan.chain4 = regs_.Chain4();
	memory_.plan.odd_even_writes = regs_.OddEvenWrites();
	memory_.plan.plain_modes = vga::GraphicsWriteMode.Get(regs_.gc[vga::GraphicsModeRegister]) == 0 &&
	                           vga::GraphicsRotateCount.Get(rotate) == 0 && vga::GraphicsFunction.Get(rotate) == 0 &&
	                           regs_.gc[vga::GraphicsBitMask] == 0xFF;
	memory_.plan.enable_set_reset = regs_.gc[vga::GraphicsEnableSetReset];
	memory_.plan_stale = false;
}

void Vga::LoadLatches(std::uint16_t plane_offset)
{
	for (std::size_t p = 0; p < 4; ++p) {
		latch_[p] = (*memory_.planes)[p][plane_offset];
	}
}

void Vga::WriteMemoryThroughPlan(std::uint32_t address, std::uint8_t value)
{
	const std::int32_t offset = WindowOffset(address);
	if (offset < 0) {
		return;
	}
	const AccessPlan& plan = memory_.plan;
	std::uint8_t planes = plan.map_mask;
	auto plane_offset = static_cast<std::uint16_t>(offset);
	if (plan.chain4) {
		// Chain-4: the low two address bits pick the plane and are cleared
		// in the plane address.
		planes &= static_cast<std::uint8_t>(1u << (offset & 3));
		plane_offset &= 0xFFFC;
	} else if (plan.odd_even_writes) {
		// Odd/even: even addresses reach planes 0 and 2, odd ones 1 and 3.
		planes &= (offset & 1) ? 0x0A : 0x05;
		plane_offset &= 0xFFFE;
	}
	if (planes == 0) {
		return;
	}
	if (plan.Plain()) {
		memory_.StoreEach(planes, plane_offset, value);
		return;
	}

	const std::uint8_t set_reset = regs_.gc[vga::GraphicsSetReset];
	const std::uint8_t enable_set_reset = regs_.gc[vga::GraphicsEnableSetReset];
	const int function = vga::GraphicsFunction.Get(regs_.gc[vga::GraphicsDataRotate]);
	const std::uint8_t rotated = RotateRight(value, vga::GraphicsRotateCount.Get(regs_.gc[vga::GraphicsDataRotate]));
	std::uint8_t bit_mask = regs_.gc[vga::GraphicsBitMask];
	const int write_mode = vga::GraphicsWriteMode.Get(regs_.gc[vga::GraphicsModeRegister]);
	if (write_mode == 3) {
		bit_mask &= rotated;
	}
	for (int p = 0; p < 4; ++p) {
		if (!(planes & (1 << p))) {
			continue;
		}
		const std::uint8_t latch = latch_[static_cast<std::size_t>(p)];
		std::uint8_t data = 0;
		switch (write_mode) {
		case 0:
			data = (enable_set_reset & (1 << p)) ? ((set_reset & (1 << p)) ? 0xFF : 0x00) : rotated;
			break;
		case 1: // the latches unchanged
			memory_.Store(p, plane_offset, latch);
			continue;
		case 2:
			data = (value & (1 << p)) ? 0xFF : 0x00;
			break;
		default:
			data = (set_reset & (1 << p)) ? 0xFF : 0x00;
			break;
		}
		switch (function) {
		case 1:
			data &= latch;
			break;
		case 2:
			data |= latch;
			break;
		case 3:
			data ^= latch;
			break;
		default:
			break;
		}
		memory_.Store(p, plane_offset, static_cast<std::uint8_t>((data & bit_mask) | (latch & ~bit_mask)));
	}
}

bool Vga::PlainRun(std::uint32_t address, const std::uint8_t* values, std::size_t count)
{
	const std::int32_t first = count == 0 ? -1 : WindowOffset(address);
	if (first < 0 || !memory_.plan.Plain() ||
	    WindowOffset(address + static_cast<std::uint32_t>(count - 1)) - first != static_cast<std::int64_t>(count - 1)) {
		return false;
	}
	const AccessPlan& plan = memory_.plan;
	std::uint32_t low = memory_.changed_low;
	std::uint32_t high = memory_.changed_high;
	bool changed = false;
	for (int plane = 0; plane < 4; ++plane) {
		if (plan.map_mask >> plane & 1) {
			changed |= CopyToPlane(plane, static_cast<std::uint32_t>(first), values, count, low, high);
		}
	}
	if (changed) {
		memory_.changed = true;
		memory_.changed_low = static_cast<std::uint16_t>(low);
		memory_.changed_high = static_cast<std::uint16_t>(high);
	}
	return true;
}

bool Vga::CopyToPlane(int plane, std::uint32_t offset, const std::uint8_t* values, std::size_t count,
                      std::uint32_t& low, std::uint32_t& high)
{
	std::uint8_t* cells = (*memory_.planes)[static_cast<std::size_t>(plane)].data();
	if (memory_.plan.chain4 || memory_.plan.odd_even_writes) {
		// Chain-4 puts every fourth byte in a plane, odd/even every second;
		// the plane takes its bytes at their offset with the low bits cleared.
		const std::uint32_t step = memory_.plan.chain4 ? 4 : 2;
		const auto lane = static_cast<std::uint32_t>(plane) & (step - 1);
		const std::uint32_t end = offset + static_cast<std::uint32_t>(count);
		std::uint32_t at = offset + ((lane - offset) & (step - 1));
		// The first byte that differs, then the last: the bytes between
		// are stored whether or not they differ.
		while (at < end && cells[at - lane] == values[at - offset]) {
			at += step;
		}
		if (at >= end) {
			return false;
		}
		std::uint32_t stop = at + (end - 1 - at) / step * step;
		while (cells[stop - lane] == values[stop - offset]) {
			stop -= step;
		}
		low = std::min(low, at - lane);
		high = std::max(high, stop - lane);
		for (; at <= stop; at += step) {
			cells[at - lane] = values[at - offset];
		}
		return true;
	}
	// The plane takes the bytes as they are: copy the span between the first
	// and the last byte that differ.
	cells += offset;
	if (std::memcmp(cells, values, count) == 0) {
		return false;
	}
	const auto from = static_cast<std::size_t>(std::mismatch(values, values + count, cells).first - values);
	std::size_t to = count - 1;
	while (cells[to] == values[to]) {
		--to;
	}
	std::memcpy(cells + from, values + from, to - from + 1);
	low = std::min(low, offset + static_cast<std::uint32_t>(from));
	high = std::max(high, offset + static_cast<std::uint32_t>(to));
	return true;
}

void Vga::StoreRun(std::uint32_t address, const std::uint8_t* values, std::size_t count)
{
	if (PlainRun(address, values, count)) {
		return;
	}
	for (std::size_t i = 0; i < count; ++i) {
		WriteMemory(address + static_cast<std::uint32_t>(i), values[i]);
	}
}

std::uint8_t Vga::ReadMemory(std::uint32_t address)
{
	const std::int32_t offset = WindowOffset(address);
	if (offset < 0) {
		return 0xFF;
	}
	std::uint16_t plane_offset = static_cast<std::uint16_t>(offset);
	int plane = vga::GraphicsReadMap.Get(regs_.gc[vga::GraphicsReadMapSelect]);
	if (regs_.Chain4()) {
		plane = static_cast<int>(offset & 3);
		plane_offset &= 0xFFFC;
	} else if (regs_.HostOddEvenReads()) {
		plane = (plane & 2) | static_cast<int>(offset & 1);
		plane_offset &= 0xFFFE;
	}
	LoadLatches(plane_offset);
	if (!(regs_.gc[vga::GraphicsModeRegister] & vga::GraphicsReadCompareBit)) {
		return latch_[static_cast<std::size_t>(plane)];
	}
	// Read mode 1: bits where every plane not masked by Colour Don't Care
	// matches Colour Compare.
	std::uint8_t match = 0xFF;
	for (int p = 0; p < 4; ++p) {
		if (regs_.gc[vga::GraphicsColourDontCare] & (1 << p)) {
			const std::uint8_t want = (regs_.gc[vga::GraphicsColourCompare] & (1 << p)) ? 0xFF : 0x00;
			match &= static_cast<std::uint8_t>(~(latch_[static_cast<std::size_t>(p)] ^ want));
		}
	}
	return match;
}

std::int64_t Vga::DotAt(EmuTime t) const
{
	return epoch_dot_ + TicksBy(epoch_time_, t, timing_.dot_rate_num, timing_.dot_rate_den);
}

EmuTime Vga::TimeOfDot(std::int64_t dot) const
{
	// The first picosecond at which the dot has begun, so that DotAt of the
	// returned instant is the dot itself.
	const std::int64_t n = dot - epoch_dot_;
	const EmuTime t = TickTime(epoch_time_, n, timing_.dot_rate_num, timing_.dot_rate_den);
	return TicksBy(epoch_time_, t, timing_.dot_rate_num, timing_.dot_rate_den) < n ? t + 1 : t;
}

Vga::RasterPosition Vga::PositionAt(EmuTime t) const
{
	const std::int64_t in_frame = DotAt(t) % timing_.DotsPerFrame();
	const std::int64_t per_line = timing_.DotsPerLine();
	return RasterPosition{static_cast<int>(in_frame / per_line), in_frame % per_line};
}

void Vga::Retime()
{
	const DisplayTiming next = TimingFromRegisters(regs_);
	if (next == timing_) {
		return;
	}
	const EmuTime now = clock_.Now();
	if (retime_.instant != now) {
		// The raster as it stood before the first timing write at this instant.
		retime_ = RetimeBase{};
		retime_.instant = now;
		retime_.dot_start = now;
		if (timing_.running) {
			const std::int64_t dot = DotAt(now);
			retime_.running = true;
			retime_.position = PositionAt(now);
			retime_.retrace_done = dot == last_retrace_dot_;
			retime_.dot_start = TimeOfDot(dot);
			retime_.epoch_time = epoch_time_;
			retime_.dots_since_epoch = dot - epoch_dot_;
			retime_.rate_num = timing_.dot_rate_num;
			retime_.rate_den = timing_.dot_rate_den;
		}
	}
	timing_ = next;
	status_until_ = -1;
	if (!timing_.running) {
		next_retrace_time_ = Never;
		return;
	}
	// The counters keep their place; one beyond the new totals ends its
	// line or frame at once.
	const int line = std::min(retime_.position.line, timing_.lines - 1);
	const std::int64_t dot = std::min(retime_.position.dot, timing_.DotsPerLine() - 1);
	const std::int64_t position = line * timing_.DotsPerLine() + dot;
	if (retime_.running && retime_.rate_num == timing_.dot_rate_num && retime_.rate_den == timing_.dot_rate_den) {
		// The same dot clock counts on from the same instant: no fraction
		// of a dot is lost.
		epoch_time_ = retime_.epoch_time;
		epoch_dot_ = position - retime_.dots_since_epoch;
	} else {
		// A new clock goes on from the instant the current dot began.
		epoch_time_ = retime_.dot_start;
		epoch_dot_ = position;
	}
	last_retrace_dot_ = retime_.retrace_done ? position : -1;
	ScheduleRetrace(position, !retime_.retrace_done);
}

void Vga::ScheduleRetrace(std::int64_t current, bool allow_now)
{
	if (!timing_.HasRetrace()) {
		next_retrace_time_ = Never;
		return;
	}
	// From the raster's dot at the retime: a faster clock may already count
	// the next one, and a retrace moved to this dot is still due.
	const std::int64_t frame = timing_.DotsPerFrame();
	std::int64_t candidate = current - current % frame + timing_.retrace_start * timing_.DotsPerLine();
	if (candidate < current || (candidate == current && !allow_now)) {
		candidate += frame;
	}
	next_retrace_dot_ = candidate;
	next_retrace_time_ = TimeOfDot(candidate);
}

EmuTime Vga::NextEventTime() const
{
	return next_retrace_time_;
}

void Vga::RunEvent(EmuTime at)
{
	// The frame just scanned, from the start address latched at the
	// previous retrace; then the start address for the next one. A frame
	// formed from the same memory, registers, start address and blink phase
	// as the last one is that picture again.
	if (forms_pictures_) {
		const std::uint64_t phase = PictureFramePhase(regs_, frame_count_);
		const bool same_source = last_frame_.picture != 0 && !memory_.changed && regs_ == rendered_regs_ &&
		                         latched_start_ == rendered_start_;
		const auto same_phase = [&](std::uint64_t other) { return ((phase ^ other) & phase_mask_) == 0; };
		if (same_source && !same_phase(rendered_phase_)) {
			// Only the blink phase moved. The pictures of the other phases are
			// kept beside, so a cursor blinking over a still screen forms each
			// of its pictures once.
			std::size_t slot = 0;
			while (slot + 1 < spare_frames_.size() && spare_frames_[slot].picture != 0 &&
			       !same_phase(spare_phases_[slot])) {
				++slot;
			}
			const bool kept = spare_frames_[slot].picture != 0 && same_phase(spare_phases_[slot]);
			std::swap(last_frame_, spare_frames_[slot]);
			std::swap(rendered_phase_, spare_phases_[slot]);
			if (!kept) {
				phase_mask_ =
				    RenderFrame(regs_, *memory_.planes, latched_start_, frame_count_, scan_lines_, last_frame_);
				last_frame_.picture = ++picture_count_;
				rendered_phase_ = phase;
			}
		} else if (!same_source) {
			// Only memory changed: a 256-colour picture forms just the rows
			// that show it again.
			const bool same_scan = last_frame_.picture != 0 && regs_ == rendered_regs_ &&
			                       latched_start_ == rendered_start_ && same_phase(rendered_phase_);
			if (same_scan && RenderChangedRows(regs_, *memory_.planes, scan_lines_, memory_.changed_low,
			                                   memory_.changed_high, last_frame_)) {
				phase_mask_ = 0;
			} else {
				phase_mask_ =
				    RenderFrame(regs_, *memory_.planes, latched_start_, frame_count_, scan_lines_, last_frame_);
			}
			last_frame_.picture = ++picture_count_;
			for (Frame& spare : spare_frames_) {
				spare.picture = 0; // of what was shown before
			}
			memory_.changed = false;
			memory_.changed_low = 0xFFFF;
			memory_.changed_high = 0;
			rendered_regs_ = regs_;
			rendered_start_ = latched_start_;
			rendered_phase_ = phase;
		}
		last_frame_.time = at;
		last_frame_.number = frame_count_;
		last_frame_.start_address = latched_start_;
	}
	latched_start_ = regs_.StartAddress();
	++frame_count_;
	last_retrace_dot_ = next_retrace_dot_;
	next_retrace_dot_ += timing_.DotsPerFrame();
	next_retrace_time_ = TimeOfDot(next_retrace_dot_);
	if (sink_ && forms_pictures_) {
		sink_->OnFrame(last_frame_);
	}
}

EmuTime Vga::NextPictureChange() const
{
	if (next_retrace_time_ == Never || last_frame_.picture == 0 || memory_.changed || regs_ != rendered_regs_ ||
	    latched_start_ != rendered_start_ || regs_.StartAddress() != latched_start_) {
		return next_retrace_time_;
	}
	if (phase_mask_ == 0) {
		return Never;
	}
	// The phases turn every 8 frames and repeat every 32.
	constexpr std::uint64_t Step = 8;
	std::uint64_t frame = frame_count_;
	for (int turn = 0; turn <= 4; ++turn) {
		if (((PictureFramePhase(regs_, frame) ^ rendered_phase_) & phase_mask_) != 0) {
			const auto ahead = static_cast<std::int64_t>(frame - frame_count_);
			return TimeOfDot(next_retrace_dot_ + ahead * timing_.DotsPerFrame());
		}
		frame = (frame / Step + 1) * Step;
	}
	return Never;
}

std::uint8_t Vga::InputStatus1() const
{
	if (!timing_.running) {
		return vga::DisplayInactiveBit;
	}
	const EmuTime now = clock_.Now();
	if (now >= status_from_ && now < status_until_) {
		return status_value_;
	}
	const std::int64_t dot = DotAt(now);
	const std::int64_t per_line = timing_.DotsPerLine();
	const std::int64_t in_frame = dot % timing_.DotsPerFrame();
	const int line = static_cast<int>(in_frame / per_line);
	const std::int64_t in_line = in_frame % per_line;
	const std::int64_t display_end = std::int64_t{timing_.display_characters} * timing_.dots_per_character;
	std::uint8_t status = 0;
	if (timing_.InRetrace(line)) {
		status |= vga::VerticalRetraceBit;
	}
	if (line >= timing_.display_lines || in_line >= display_end) {
		status |= vga::DisplayInactiveBit;
	}
	// The value holds until the horizontal display end or the line's end.
	const std::int64_t edge = dot - in_line + (in_line < display_end ? display_end : per_line);
	status_from_ = now;
	status_until_ = TimeOfDot(edge);
	status_value_ = status;
	return status;
}

EmuTime Vga::NextRetraceEdge() const
{
	// Without a retrace, or with one as long as the frame, the bit holds.
	if (!timing_.HasRetrace() || timing_.retrace_lines >= timing_.lines) {
		return Never;
	}
	const std::int64_t frame = timing_.DotsPerFrame();
	const std::int64_t per_line = timing_.DotsPerLine();
	const std::int64_t current = DotAt(clock_.Now());
	const std::int64_t base = current - current % frame;
	std::int64_t next = INT64_MAX;
	for (std::int64_t f = base - frame; f <= base + frame; f += frame) {
		const std::int64_t start = f + timing_.retrace_start * per_line;
		const std::int64_t end = start + timing_.retrace_lines * per_line;
		for (const std::int64_t edge : {start, end}) {
			if (edge > current && edge < next) {
				next = edge;
			}
		}
	}
	return TimeOfDot(next);
}

void Vga::SetFrameSink(FrameSink* sink)
{
	sink_ = sink;
}

const Frame& Vga::LastFrame() const
{
	return last_frame_;
}

std::uint8_t Vga::Plane(int plane, std::uint16_t offset) const
{
	return (*memory_.planes)[static_cast<std::size_t>(plane & 3)][offset];
}

const std::uint8_t* Vga::DacEntry(int index) const
{
	return regs_.dac[static_cast<std::size_t>(index & 0xFF)].data();
}

} // namespace platform
