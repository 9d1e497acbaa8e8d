/*
 * Wires the emulated devices to one port bus and one clock and carries out the program's requests
 * on them. Port accesses go over the bus, video stores go to the VGA, and BIOS and DOS calls go to
 * the service objects, whose results become register values and, for some calls, observer events.
 * Port reads move the clock, and clock events lead back into DeliverInterrupts, so an interrupt
 * handler can run in the middle of a read or a poll.
 */
#include "platform/pc.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace platform {
namespace {

// Low memory below this segment belongs to DOS itself and its drivers.
constexpr std::uint16_t FirstFreeSegment = 0x0800;
constexpr std::uint8_t TimerVector = 0x08;
constexpr std::uint8_t FirstIrqVector = 0x08;

} // namespace

// The devices take references to clock_ and pic_, which the class therefore declares before them.
// The body claims ports and attaches the devices to the clock before it sets the first video mode.
Pc::Pc(PcConfig config)
    : config_(std::move(config)), pit_(pic_), vga_(clock_), gf1_(clock_), video_bios_(*this, vga_),
      keyboard_bios_(*this, clock_, keyboard_), timer_bios_(*this, clock_), files_(config_.current_directory),
      memory_(FirstFreeSegment, config_.memory_top_segment), ram_(0xA0000)
{
	ports_.stop_on_unclaimed = config_.stop_on_unclaimed_port;
	pic_.ClaimPorts(ports_.bus);
	pit_.ClaimPorts(ports_.bus);
	keyboard_.ClaimPorts(ports_.bus);
	vga_.ClaimPorts(ports_.bus);
	gf1_.ClaimPorts(ports_.bus);

	// Ties at one instant run in this order: the timer first, then the
	// keyboard, the display and the sound card.
	clock_.Attach(&pit_);
	clock_.Attach(&keyboard_);
	clock_.Attach(&vga_);
	clock_.Attach(&gf1_);
	clock_.SetListener(this);

	pit_.SetTimeSource(&clock_.now_ref());
	// The observer is looked up at each call, so one set after construction still hears of divisor
	// changes.
	pit_.SetDivisorListener([this](std::uint32_t divisor) {
		if (observer_) {
			observer_->OnTimerDivisor(clock_.Now(), divisor);
		}
	});
	vectors_[TimerVector] = timer_bios_.Vector();
	video_bios_.SetMode(TextMode03h);
}

Pc::~Pc() = default;

void Pc::StopAtUnclaimedPort(std::uint16_t port, PortOp op)
{
	char message[96];
	std::snprintf(message, sizeof message, "the program %s port %03Xh, which no device claims",
	              op == PortOp::Write ? "writes to" : "reads from", port);
	throw MachineStop(message);
}

void Pc::ReportAccess(std::uint16_t port, std::uint8_t width, PortOp op, std::uint16_t value) const
{
	Report(PortAccess{.time = clock_.Now(), .port = port, .width = width, .op = op, .value = value});
}

// The access is reported before the bus acts on it, so an event the write sets off, such as a
// timer divisor change, reaches its observer after the write itself. Unlike a read, a write does
// not advance the clock here.
void Pc::Out8(std::uint16_t port, std::uint8_t value)
{
	const PortPath& ports = ports_;
	ports.CheckClaimed(port, 8, PortOp::Write);
	if (ports.observer) {
		ReportAccess(port, 8, PortOp::Write, value);
	}
	ports.bus.Out8(port, value);
}

void Pc::Out16(std::uint16_t port, std::uint16_t value)
{
	const PortPath& ports = ports_;
	ports.CheckClaimed(port, 16, PortOp::Write);
	if (ports.observer) {
		ReportAccess(port, 16, PortOp::Write, value);
	}
	ports.bus.Out16(port, value);
}

std::uint8_t Pc::In8(std::uint16_t port)
{
	ports_.CheckClaimed(port, 8, PortOp::Read);
	// The bus cycle passes before the device is read, so the value is the one at the end of the
	// cycle, after any event and interrupt handler that fell within it.
	clock_.AdvanceBy(BusCycle);
	const std::uint8_t value = ports_.bus.In8(port);
	if (ports_.observer) {
		ReportAccess(port, 8, PortOp::Read, value);
	}
	return value;
}

std::uint16_t Pc::In16(std::uint16_t port)
{
	ports_.CheckClaimed(port, 16, PortOp::Read);
	clock_.AdvanceBy(BusCycle);
	const std::uint16_t value = ports_.bus.In16(port);
	if (ports_.observer) {
		ReportAccess(port, 16, PortOp::Read, value);
	}
	return value;
}

// Reads until the masked bits equal the expected value and returns the whole byte. However many
// reads it takes, the observer gets a single Poll record with their count and the time of the
// first.
std::uint8_t Pc::PollUntil(std::uint16_t port, std::uint8_t mask, std::uint8_t expected)
{
	ports_.CheckClaimed(port, 8, PortOp::Read);
	// The shortcut below holds only if the retrace bit is the sole bit tested; a mask with other
	// bits could match earlier than the next retrace edge.
	const bool retrace_bit_only =
	    mask == vga::VerticalRetraceBit && (port == vga::InputStatus1Port || port == vga::MonoInputStatus1Port);
	std::uint64_t reads = 0;
	EmuTime first_read = 0;
	for (;;) {
		clock_.AdvanceBy(BusCycle);
		const std::uint8_t value = ports_.bus.In8(port);
		if (reads++ == 0) {
			first_read = clock_.Now();
		}
		if ((value & mask) == expected) {
			if (ports_.observer) {
				Report(PortAccess{.time = clock_.Now(),
				                  .port = port,
				                  .width = 8,
				                  .op = PortOp::Poll,
				                  .value = value,
				                  .mask = mask,
				                  .expected = expected,
				                  .reads = reads,
				                  .first_read = first_read});
			}
			return value;
		}
		// Checked after the comparison, so a poll that the floating bus satisfies at once still
		// returns normally.
		if (!ports_.bus.Claimed(port)) {
			char message[112];
			std::snprintf(message, sizeof message,
			              "the program polls port %03Xh, which no device claims, for a value the floating bus "
			              "never gives",
			              port);
			throw MachineStop(message);
		}
		// For other ports nothing here tells when the value will change, so they are read one bus
		// cycle at a time.
		if (!retrace_bit_only) {
			continue;
		}
		// The next reads fall whole bus cycles after this one: go on to the
		// last of them before the bit can change or another event is due.
		const EmuTime last_read = clock_.Now();
		const EmuTime edge = vga_.NextRetraceEdge();
		if (edge == TimedDevice::Never) {
			char message[128];
			std::snprintf(message, sizeof message,
			              "the program waits for the vertical retrace bit of port %03Xh to become %d, and with the "
			              "VGA's present timing it never changes",
			              port, expected & vga::VerticalRetraceBit ? 1 : 0);
			throw MachineStop(message);
		}
		const EmuTime change = std::min(edge, clock_.NextEventTime());
		// Whole cycles that end before the change. With a cycle of 10 units, a read at 100 and a
		// change at 135, this is 34 / 10 = 3: the clock goes to 130 and the loop reads next at
		// 140. For a change at 130 it is 29 / 10 = 2, and the next read falls exactly on the
		// change; without the -1 that read would be skipped.
		const EmuTime cycles = (change - last_read - 1) / BusCycle;
		if (cycles > 0) {
			clock_.AdvanceTo(last_read + cycles * BusCycle);
			// The skipped reads are counted, so the report gives the same number as a loop that
			// made them one by one.
			reads += static_cast<std::uint64_t>(cycles);
		}
	}
}

void Pc::VideoStore8(std::uint16_t offset, std::uint8_t value)
{
	vga_.WriteMemory(0xA0000u + offset, value);
}

void Pc::VideoStore16(std::uint16_t offset, std::uint16_t value)
{
	// Little-endian, as the processor stores a word: 1234h puts 34h at the offset and 12h after
	// it.
	const std::uint8_t bytes[] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
	VideoStoreBytes(offset, bytes, sizeof bytes);
}

void Pc::VideoStore32(std::uint16_t offset, std::uint32_t value)
{
	const std::uint8_t bytes[] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
	                              static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
	VideoStoreBytes(offset, bytes, sizeof bytes);
}

void Pc::VideoStoreBytes(std::uint16_t offset, const std::uint8_t* bytes, std::size_t count)
{
	// The bytes go to consecutive offsets, which wrap within the segment.
	if (offset + count <= 0x10000) {
		vga_.StoreRun(0xA0000u + offset, bytes, count);
		return;
	}
	// Only a run that crosses the segment's end comes here: two bytes at FFFFh go to FFFFh and
	// then 0000h, while two at FFFEh still fit the run above.
	for (std::size_t i = 0; i < count; ++i) {
		VideoStore8(static_cast<std::uint16_t>(offset + i), bytes[i]);
	}
}

void Pc::VideoFill16(std::uint16_t offset, std::uint16_t value, std::uint32_t count)
{
	VideoFill(offset, value, 2, count);
}

void Pc::VideoFill32(std::uint16_t offset, std::uint32_t value, std::uint32_t count)
{
	VideoFill(offset, value, 4, count);
}

void Pc::VideoFill(std::uint16_t offset, std::uint32_t value, int width, std::uint32_t count)
{
	// The pattern in runs of up to 256 bytes, in store order: a fill longer
	// than the segment wraps over its own start as the single stores would.
	std::array<std::uint8_t, 256> pattern;
	for (std::size_t i = 0; i < pattern.size(); ++i) {
		// Repeats the value low byte first: 1234h with width 2 gives 34h, 12h, 34h, 12h. As 256 is
		// a multiple of both widths in use, 2 and 4, each full run ends on a whole value and the
		// next can start at the pattern's beginning.
		pattern[i] = static_cast<std::uint8_t>(value >> (8 * (i % static_cast<std::size_t>(width))));
	}
	// Widened to 64 bits because a 32-bit count times 4 can exceed 32 bits.
	std::uint64_t left = std::uint64_t{count} * static_cast<std::uint64_t>(width);
	while (left > 0) {
		const auto run = static_cast<std::size_t>(std::min<std::uint64_t>(left, pattern.size()));
		VideoStoreBytes(offset, pattern.data(), run);
		offset = static_cast<std::uint16_t>(offset + run);
		left -= run;
	}
}

std::uint8_t Pc::VideoLoad8(std::uint16_t offset)
{
	return vga_.ReadMemory(0xA0000u + offset);
}

// Requests that became pending while the flag was clear are delivered before this returns, without
// waiting for the next clock event.
void Pc::EnableInterrupts()
{
	interrupt_flag_ = true;
	DeliverInterrupts();
}

void Pc::SetVector(std::uint8_t number, InterruptVector vector)
{
	vectors_[number] = vector;
	if (observer_) {
		observer_->OnVectorChange(clock_.Now(), number);
	}
}

void Pc::DeliverInterrupts()
{
	// The processor takes a request only with the flag set; the handler runs
	// with it clear, and its IRET sets it again.
	while (interrupt_flag_) {
		const int line = pic_.Deliverable();
		if (line < 0) {
			return;
		}
		pic_.Acknowledge(line);
		const InterruptVector vector = vectors_[FirstIrqVector + line];
		// A handler that reads a port advances the clock, which can call this method again through
		// AfterEvent. With the flag clear that inner call returns at once, unless the handler has
		// enabled interrupts itself.
		interrupt_flag_ = false;
		if (vector) {
			vector();
		} else {
			// With no handler installed, the end of interrupt is sent here; otherwise the
			// acknowledged line would stay in service and hold back later requests.
			Out8(pic::CommandPort, pic::EndOfInterrupt);
		}
		interrupt_flag_ = true;
	}
}

void Pc::BiosSetMode(std::uint8_t mode)
{
	video_bios_.SetMode(mode);
	if (observer_) {
		observer_->OnModeSet(clock_.Now(), mode);
	}
}

void Pc::BiosLoadDac(std::uint8_t first, std::uint16_t count, const std::uint8_t* rgb)
{
	video_bios_.LoadDacBlock(first, count, rgb);
}

void Pc::BiosWait(std::uint32_t microseconds)
{
	timer_bios_.Wait(microseconds);
}

bool Pc::BiosKeyWaiting()
{
	return keyboard_bios_.KeyWaiting();
}

std::uint16_t Pc::BiosReadKey()
{
	const std::uint16_t word = keyboard_bios_.ReadKey();
	if (observer_) {
		// The BIOS key word has the scan code in its high byte and the character in its low byte.
		observer_->OnKeyRead(clock_.Now(), static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word));
	}
	return word;
}

void Pc::DosPrint(const char* text)
{
	// DOS strings end at a dollar sign, which is not printed; without one the text runs to its
	// terminating zero.
	const char* end = std::strchr(text, '$');
	const std::string printed(text, end ? end : text + std::strlen(text));
	std::string lines;
	for (const char c : printed) {
		video_bios_.Teletype(static_cast<std::uint8_t>(c));
		lines += c;
		const bool control = static_cast<unsigned char>(c) < 0x20;
		// A printable character that leaves the cursor in column 0 has filled its row, so the line
		// text gets a break there. Control characters are left out because a carriage return
		// reaches column 0 without any wrap.
		if (!control && video_bios_.cursor_column() == 0) {
			lines += '\n';
		}
	}
	if (observer_) {
		observer_->OnPrint(clock_.Now(), Cp437ToUtf8(printed));
		observer_->OnPrintedLines(clock_.Now(), Cp437ToUtf8(lines));
	}
}

DosResult Pc::DosOpen(const char* name, std::uint8_t access)
{
	const std::string dos_name(name);
	const DosFiles::Result opened = files_.Open(dos_name, access);
	// Failed opens are reported too, with the success flag false.
	if (observer_) {
		observer_->OnOpen(clock_.Now(), Cp437ToUtf8(dos_name), opened.error == 0);
	}
	if (opened.error) {
		return DosResult{opened.error, true};
	}
	return DosResult{static_cast<std::uint16_t>(opened.value), false};
}

DosResult Pc::DosRead(std::uint16_t handle, void* buffer, std::uint16_t count)
{
	const DosFiles::Result read = files_.Read(handle, buffer, count);
	return read.error ? DosResult{read.error, true} : DosResult{static_cast<std::uint16_t>(read.value), false};
}

DosResult Pc::DosSeek(std::uint16_t handle, std::uint8_t origin, std::int32_t offset)
{
	const DosFiles::Result position = files_.Seek(handle, origin, offset);
	if (position.error) {
		return DosResult{position.error, true};
	}
	// The 32-bit position is split over two registers: 12345h gives AX 2345h and DX 0001h.
	return DosResult{.ax = static_cast<std::uint16_t>(position.value),
	                 .dx = static_cast<std::uint16_t>(position.value >> 16)};
}

DosResult Pc::DosClose(std::uint16_t handle)
{
	const DosFiles::Result closed = files_.Close(handle);
	return closed.error ? DosResult{closed.error, true} : DosResult{};
}

DosResult Pc::DosAllocate(std::uint16_t paragraphs)
{
	const DosMemory::Result result = memory_.Allocate(paragraphs);
	if (result.error) {
		// A refusal also carries the largest size available, so the program can ask again for
		// less.
		return DosResult{result.error, true, result.largest};
	}
	return DosResult{result.segment, false};
}

DosResult Pc::DosFree(std::uint16_t segment)
{
	const DosMemory::Result result = memory_.Free(segment);
	return result.error ? DosResult{result.error, true} : DosResult{};
}

DosResult Pc::DosResize(std::uint16_t segment, std::uint16_t paragraphs)
{
	const DosMemory::Result result = memory_.Resize(segment, paragraphs);
	if (result.error) {
		return DosResult{result.error, true, result.largest};
	}
	return DosResult{segment, false};
}

void Pc::DosTerminating(std::uint8_t code)
{
	if (observer_) {
		observer_->OnExit(clock_.Now(), code);
	}
}

// Gives the bytes from the segment to the end of the used block that holds it, not the block from
// its start. In a block at 1000h of 100h paragraphs, segment 1010h yields 10100h up to 11000h,
// F00h bytes. A segment in no used block yields an empty span.
std::span<std::uint8_t> Pc::Memory(std::uint16_t segment)
{
	const std::optional<DosMemory::Extent> block = memory_.UsedBlockHolding(segment);
	if (!block) {
		return {};
	}
	const std::size_t begin = static_cast<std::size_t>(segment) * 16;
	const std::size_t end = (static_cast<std::size_t>(block->segment) + block->paragraphs) * 16;
	return ram_.bytes().subspan(begin, end - begin);
}

} // namespace platform
