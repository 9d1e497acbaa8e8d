#pragma once

#include "platform/core/clock.h"
#include "platform/core/keyboard.h"
#include "platform/core/machine_observer.h"
#include "platform/core/pic.h"
#include "platform/core/pit.h"
#include "platform/core/port_bus.h"
#include "platform/core/port_trace.h"
#include "platform/core/sinks.h"
#include "platform/core/zeroed_memory.h"
#include "platform/gf1/gf1.h"
#include "platform/machine.h"
#include "platform/services/dos_files.h"
#include "platform/services/dos_memory.h"
#include "platform/services/keyboard_bios.h"
#include "platform/services/timer_bios.h"
#include "platform/services/video_bios.h"
#include "platform/vga/vga.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace platform {

struct PcConfig {
	// The folder that stands for the program's current directory.
	std::filesystem::path current_directory = ".";
	// Top of conventional memory in paragraphs (A000h: 640 KiB). A test can
	// make it small to see allocations fail.
	std::uint16_t memory_top_segment = 0xA000;
	// Stop the machine (MachineStop) on any access to a port no device
	// claims: for tests, where such an access is a fault of the program.
	bool stop_on_unclaimed_port = false;
};

// The emulated PC: processor interrupt flag and vector table, port bus, PIC,
// PIT, keyboard, VGA, GF1, BIOS and DOS. The program sees it as a Machine;
// the devices, the clock and the observer are for front ends and tests.
class Pc final : public Machine, Clock::EventListener {
public:
	explicit Pc(PcConfig config = {});
	~Pc() override;
	Pc(const Pc&) = delete;
	Pc& operator=(const Pc&) = delete;

	// The program's side: see Machine. PollUntil skips the reads that
	// cannot see a change (the retrace bit of Input Status 1 before the
	// VGA's next retrace edge, with no event due in between) in one step: the
	// loop ends at the same instant, with the same interrupts on the way. A
	// wait that cannot end (the retrace bit under a timing that never
	// changes it, an unclaimed port's floating bus) stops the machine.
	void Out8(std::uint16_t port, std::uint8_t value) override;
	void Out16(std::uint16_t port, std::uint16_t value) override;
	std::uint8_t In8(std::uint16_t port) override;
	std::uint16_t In16(std::uint16_t port) override;
	std::uint8_t PollUntil(std::uint16_t port, std::uint8_t mask, std::uint8_t expected) override;
	void VideoStore8(std::uint16_t offset, std::uint8_t value) override;
	void VideoStore16(std::uint16_t offset, std::uint16_t value) override;
	void VideoStore32(std::uint16_t offset, std::uint32_t value) override;
	std::uint8_t VideoLoad8(std::uint16_t offset) override;
	void VideoFill16(std::uint16_t offset, std::uint16_t value, std::uint32_t count) override;
	void VideoFill32(std::uint16_t offset, std::uint32_t value, std::uint32_t count) override;
	void DisableInterrupts() override { interrupt_flag_ = false; }
	void EnableInterrupts() override;
	bool InterruptsEnabled() const override { return interrupt_flag_; }
	InterruptVector GetVector(std::uint8_t number) const override { return vectors_[number]; }
	void SetVector(std::uint8_t number, InterruptVector vector) override;
	void BiosSetMode(std::uint8_t mode) override;
	void BiosLoadDac(std::uint8_t first, std::uint16_t count, const std::uint8_t* rgb) override;
	void BiosWait(std::uint32_t microseconds) override;
	bool BiosKeyWaiting() override;
	std::uint16_t BiosReadKey() override;
	std::uint32_t BiosTicks() const override { return timer_bios_.Ticks(); }
	void DosPrint(const char* text) override;
	DosResult DosOpen(const char* name, std::uint8_t access = 0) override;
	DosResult DosRead(std::uint16_t handle, void* buffer, std::uint16_t count) override;
	DosResult DosSeek(std::uint16_t handle, std::uint8_t origin, std::int32_t offset) override;
	DosResult DosClose(std::uint16_t handle) override;
	DosResult DosAllocate(std::uint16_t paragraphs) override;
	DosResult DosFree(std::uint16_t segment) override;
	DosResult DosResize(std::uint16_t segment, std::uint16_t paragraphs) override;
	std::uint16_t ProgramSegment() const override { return memory_.ProgramSegment(); }
	std::span<std::uint8_t> Memory(std::uint16_t segment) override;

	// Devices and time, for front ends and tests.
	Clock& clock() { return clock_; }
	Vga& vga() { return vga_; }
	Gf1& gf1() { return gf1_; }
	Keyboard& keyboard() { return keyboard_; }
	Pit& pit() { return pit_; }
	Pic& pic() { return pic_; }
	VideoBios& video_bios() { return video_bios_; }
	DosMemory& dos_memory() { return memory_; }
	EmuTime Now() const { return clock_.Now(); }
	void AdvanceTo(EmuTime t) { clock_.AdvanceTo(t); }
	void AdvanceBy(EmuTime duration) { clock_.AdvanceBy(duration); }
	void SetObserver(MachineObserver* observer) { observer_ = observer; }
	// Sees every port access from now on (none: nullptr).
	void SetPortObserver(PortObserver* observer) { ports_.observer = observer; }

private:
	void DosTerminating(std::uint8_t code) override;
	void AfterEvent() override { DeliverInterrupts(); }
	void DeliverInterrupts();
	// What a port access needs, in a struct of no virtual functions: the
	// undefined-behaviour sanitizer checks the Pc's dynamic type at each
	// access to one of its members, which would cost more than the access.
	struct PortPath {
		PortBus bus;
		bool stop_on_unclaimed = false;
		PortObserver* observer = nullptr;

		void CheckClaimed(std::uint16_t port, int width, PortOp op) const
		{
			if (!stop_on_unclaimed) {
				return;
			}
			for (int i = 0; i < width / 8; ++i) {
				const auto byte_port = static_cast<std::uint16_t>(port + i);
				if (!bus.Claimed(byte_port)) {
					StopAtUnclaimedPort(byte_port, op);
				}
			}
		}
	};
	// Out of line, as ReportAccess is.
	[[noreturn, gnu::noinline]] static void StopAtUnclaimedPort(std::uint16_t port, PortOp op);
	void VideoStoreBytes(std::uint16_t offset, const std::uint8_t* bytes, std::size_t count);
	// `count` repeats of the little-endian `width`-byte `value` from `offset`.
	void VideoFill(std::uint16_t offset, std::uint32_t value, int width, std::uint32_t count);
	void Report(const PortAccess& access) const { ports_.observer->OnPortAccess(access); }
	// A byte or word access for the observer, built outside the port
	// functions: their frames then hold no object, which the address
	// sanitizer would guard at every access whether or not it is observed.
	[[gnu::noinline]] void ReportAccess(std::uint16_t port, std::uint8_t width, PortOp op, std::uint16_t value) const;

	PcConfig config_;
	Clock clock_;
	PortPath ports_;
	Pic pic_;
	Pit pit_;
	Keyboard keyboard_;
	Vga vga_;
	Gf1 gf1_;
	VideoBios video_bios_;
	KeyboardBios keyboard_bios_;
	TimerBios timer_bios_;
	DosFiles files_;
	DosMemory memory_;
	ZeroedMemory ram_;
	bool interrupt_flag_ = true;
	std::array<InterruptVector, 256> vectors_{};
	MachineObserver* observer_ = nullptr;
};

} // namespace platform
