#pragma once

#include "platform/core/clock.h"
#include "platform/core/interrupts.h"
#include "platform/core/keyboard.h"
#include "platform/core/pit.h"
#include "platform/core/port_bus.h"
#include "platform/core/sinks.h"
#include "platform/gf1/gf1.h"
#include "platform/services/dos_files.h"
#include "platform/services/dos_memory.h"
#include "platform/vga/vga.h"
#include "platform/vga/video_bios.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

// Thrown out of the program when it terminates through DOS.
struct ProgramExit {
	int code;
};

// Thrown out of the program when a front end stops the machine (window
// closed, a time limit reached, input that will never come).
struct MachineStop : std::runtime_error {
	using std::runtime_error::runtime_error;
};

struct PcConfig {
	// The folder that stands for the program's current directory.
	std::filesystem::path current_directory = ".";
	// Top of conventional memory in paragraphs (A000h: 640 KiB). A test can
	// make it small to see allocations fail.
	std::uint16_t memory_top_segment = 0xA000;
	// Mirror what DOS prints to the host's standard output.
	bool print_to_stdout = false;
};

// A result returned in AX with the carry flag.
struct DosResult {
	std::uint16_t ax = 0;
	bool carry = false;
	std::uint16_t bx = 0; // largest block, after a failed allocation or resize
};

// The emulated PC: processor interrupt flag and vector table, port bus, PIC,
// PIT, keyboard, VGA, GF1, BIOS and DOS. The program calls these operations
// and nothing else of the host.
class Pc : Clock::EventListener {
public:
	explicit Pc(PcConfig config = {});
	~Pc() override;
	Pc(const Pc&) = delete;
	Pc& operator=(const Pc&) = delete;

	// I/O ports. A read costs one bus cycle of emulated time.
	void Out8(std::uint16_t port, std::uint8_t value);
	void Out16(std::uint16_t port, std::uint16_t value);
	std::uint8_t In8(std::uint16_t port);
	std::uint16_t In16(std::uint16_t port);
	// Reads `port` until (value & mask) == expected, as a loop of In8 calls
	// does, and returns the last value read. Reads that cannot see a change
	// (the retrace bit of Input Status 1 before the VGA's next retrace edge,
	// with no event due in between) are skipped in one step: the loop ends
	// at the same instant, with the same interrupts on the way.
	std::uint8_t PollUntil(std::uint16_t port, std::uint8_t mask, std::uint8_t expected);

	// The video window at segment A000h; offsets wrap at 64 KiB.
	void VideoStore8(std::uint16_t offset, std::uint8_t value);
	void VideoStore16(std::uint16_t offset, std::uint16_t value);
	void VideoStore32(std::uint16_t offset, std::uint32_t value);
	std::uint8_t VideoLoad8(std::uint16_t offset);

	// Processor interrupt flag (CLI/STI) and interrupt vector table.
	void DisableInterrupts() { interrupt_flag_ = false; }
	void EnableInterrupts();
	bool InterruptsEnabled() const { return interrupt_flag_; }
	InterruptVector GetVector(std::uint8_t number) const { return vectors_[number]; }
	void SetVector(std::uint8_t number, InterruptVector vector);

	// BIOS int 10h: function 00h (mode set) and 10h/12h (DAC block load of
	// `count` RGB triples from entry `first`).
	void BiosSetMode(std::uint8_t mode);
	void BiosLoadDac(std::uint8_t first, std::uint16_t count, const std::uint8_t* rgb);
	// BIOS int 15h function 86h: waits `microseconds`, interrupts enabled.
	void BiosWait(std::uint32_t microseconds);
	// BIOS int 16h function 11h: whether a key waits (returns with the
	// interrupt flag set); function 00h: waits for a key and returns
	// (scan code << 8) | character.
	bool BiosKeyWaiting();
	std::uint16_t BiosReadKey();
	// The BIOS timer tick count at 0040:006Ch.
	std::uint32_t BiosTicks() const { return bios_ticks_; }

	// DOS int 21h.
	void DosPrint(const char* text);                                                   // 09h, up to "$"
	DosResult DosOpen(const char* name, std::uint8_t access = 0);                      // 3Dh
	DosResult DosRead(std::uint16_t handle, void* buffer, std::uint16_t count);        // 3Fh
	DosResult DosSeek(std::uint16_t handle, std::uint8_t origin, std::int32_t offset); // 42h
	DosResult DosClose(std::uint16_t handle);                                          // 3Eh
	DosResult DosAllocate(std::uint16_t paragraphs);                                   // 48h
	DosResult DosFree(std::uint16_t segment);                                          // 49h
	DosResult DosResize(std::uint16_t segment, std::uint16_t paragraphs);              // 4Ah
	[[noreturn]] void DosTerminate(std::uint8_t code);                                 // 4Ch
	// Segment of the program's prefix, the block that 4Ah resizes.
	std::uint16_t ProgramSegment() const { return memory_.ProgramSegment(); }
	// Conventional memory from segment:0 on, for the program's DOS blocks.
	std::uint8_t* Memory(std::uint16_t segment);

	// Devices and time, for front ends and tests.
	Clock& clock() { return clock_; }
	Vga& vga() { return *vga_; }
	Gf1& gf1() { return *gf1_; }
	Keyboard& keyboard() { return keyboard_; }
	Pit& pit() { return pit_; }
	Pic& pic() { return pic_; }
	VideoBios& video_bios() { return *video_bios_; }
	DosMemory& dos_memory() { return memory_; }
	EmuTime Now() const { return clock_.Now(); }
	void AdvanceTo(EmuTime t) { clock_.AdvanceTo(t); }
	void AdvanceBy(EmuTime duration) { clock_.AdvanceBy(duration); }
	void SetObserver(MachineObserver* observer) { observer_ = observer; }
	// Ends the terminal copy's line if DOS output left it open, as the
	// screen's next mode set or the program's exit would.
	void EndTerminalLine();
	MachineObserver* observer() const { return observer_; }

private:
	void AfterEvent() override { DeliverInterrupts(); }
	void DeliverInterrupts();
	static void BiosTimerHandler(void* context);

	PcConfig config_;
	Clock clock_;
	PortBus bus_;
	Pic pic_;
	Pit pit_;
	Keyboard keyboard_;
	std::unique_ptr<Vga> vga_;
	std::unique_ptr<Gf1> gf1_;
	std::unique_ptr<VideoBios> video_bios_;
	DosFiles files_;
	DosMemory memory_;
	std::vector<std::uint8_t> ram_;
	bool terminal_line_open_ = false; // the terminal copy of DOS prints ends mid-line
	bool interrupt_flag_ = true;
	std::array<InterruptVector, 256> vectors_{};
	std::uint32_t bios_ticks_ = 0;
	MachineObserver* observer_ = nullptr;
};

} // namespace platform
