#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>

namespace platform {

// Thrown out of the program when it terminates through DOS.
struct ProgramExit {
	int code;
};

// Thrown out of the program when a front end stops the machine (window
// closed, a time limit reached, input that will never come). A machine that
// threw it is not run again: its program stopped at an arbitrary point.
struct MachineStop : std::runtime_error {
	using std::runtime_error::runtime_error;
};

// An entry of the interrupt vector table: the far address of a handler, here
// a function with its context. Comparable, so a program can save a vector and
// later check or restore it.
struct InterruptVector {
	void (*handler)(void* context) = nullptr;
	void* context = nullptr;

	// The vector of a member function of `object`:
	// InterruptVector::Of<&Player::PlayerInterrupt>(this).
	template <auto Member, typename Object> static InterruptVector Of(Object* object)
	{
		return InterruptVector{[](void* self) { (static_cast<Object*>(self)->*Member)(); }, object};
	}

	explicit operator bool() const { return handler != nullptr; }
	void operator()() const { handler(context); }
	bool operator==(const InterruptVector&) const = default;
};

// The video modes the BIOS sets (int 10h function 00h): 80x25 text in 16
// colours, and 320x200 graphics in 256.
inline constexpr std::uint8_t TextMode03h = 0x03;
inline constexpr std::uint8_t GraphicsMode13h = 0x13;

// A result returned in AX with the carry flag; with the carry set, AX holds
// a DOS error code.
struct DosResult {
	std::uint16_t ax = 0;
	bool carry = false;
	std::uint16_t bx = 0; // largest block, after a failed allocation or resize
	std::uint16_t dx = 0; // high word of the new position, after a seek
};

// The PC as a DOS program sees it: I/O ports, the video window, the
// processor's interrupt flag and vector table, BIOS and DOS. The show is
// written against this and nothing else; devices, the clock and outputs are
// the front ends' side of the same machine (platform/pc.h).
class Machine {
public:
	virtual ~Machine() = default;

	// I/O ports. A read costs one bus cycle of emulated time.
	virtual void Out8(std::uint16_t port, std::uint8_t value) = 0;
	virtual void Out16(std::uint16_t port, std::uint16_t value) = 0;
	virtual std::uint8_t In8(std::uint16_t port) = 0;
	virtual std::uint16_t In16(std::uint16_t port) = 0;
	// Reads `port` until (value & mask) == expected, as a loop of In8 calls
	// does, and returns the last value read.
	virtual std::uint8_t PollUntil(std::uint16_t port, std::uint8_t mask, std::uint8_t expected) = 0;

	// The video window at segment A000h; offsets wrap at 64 KiB.
	virtual void VideoStore8(std::uint16_t offset, std::uint8_t value) = 0;
	virtual void VideoStore16(std::uint16_t offset, std::uint16_t value) = 0;
	virtual void VideoStore32(std::uint16_t offset, std::uint32_t value) = 0;
	virtual std::uint8_t VideoLoad8(std::uint16_t offset) = 0;
	// A string store (REP STOSW, REP STOSD): `count` words or doublewords of
	// `value` at consecutive offsets from `offset`, each as VideoStore16 or
	// VideoStore32 would store it.
	virtual void VideoFill16(std::uint16_t offset, std::uint16_t value, std::uint32_t count)
	{
		for (std::uint32_t i = 0; i < count; ++i) {
			VideoStore16(static_cast<std::uint16_t>(offset + 2 * i), value);
		}
	}
	virtual void VideoFill32(std::uint16_t offset, std::uint32_t value, std::uint32_t count)
	{
		for (std::uint32_t i = 0; i < count; ++i) {
			VideoStore32(static_cast<std::uint16_t>(offset + 4 * i), value);
		}
	}

	// Processor interrupt flag (CLI/STI) and interrupt vector table.
	virtual void DisableInterrupts() = 0;
	virtual void EnableInterrupts() = 0;
	virtual bool InterruptsEnabled() const = 0;
	virtual InterruptVector GetVector(std::uint8_t number) const = 0;
	virtual void SetVector(std::uint8_t number, InterruptVector vector) = 0;

	// BIOS int 10h: function 00h (mode set: TextMode03h or GraphicsMode13h)
	// and 10h/12h (DAC block load of `count` RGB triples from entry `first`,
	// after the next retrace start).
	virtual void BiosSetMode(std::uint8_t mode) = 0;
	virtual void BiosLoadDac(std::uint8_t first, std::uint16_t count, const std::uint8_t* rgb) = 0;
	// BIOS int 15h function 86h: waits `microseconds`, interrupts enabled.
	virtual void BiosWait(std::uint32_t microseconds) = 0;
	// BIOS int 16h function 11h: whether a key waits (returns with the
	// interrupt flag set); function 00h: waits for a key and returns
	// (scan code << 8) | character.
	virtual bool BiosKeyWaiting() = 0;
	virtual std::uint16_t BiosReadKey() = 0;
	// The BIOS timer tick count at 0040:006Ch.
	virtual std::uint32_t BiosTicks() const = 0;

	// DOS int 21h.
	virtual void DosPrint(const char* text) = 0;                                                   // 09h, up to "$"
	virtual DosResult DosOpen(const char* name, std::uint8_t access = 0) = 0;                      // 3Dh
	virtual DosResult DosRead(std::uint16_t handle, void* buffer, std::uint16_t count) = 0;        // 3Fh
	virtual DosResult DosSeek(std::uint16_t handle, std::uint8_t origin, std::int32_t offset) = 0; // 42h
	virtual DosResult DosClose(std::uint16_t handle) = 0;                                          // 3Eh
	virtual DosResult DosAllocate(std::uint16_t paragraphs) = 0;                                   // 48h
	virtual DosResult DosFree(std::uint16_t segment) = 0;                                          // 49h
	virtual DosResult DosResize(std::uint16_t segment, std::uint16_t paragraphs) = 0;              // 4Ah
	// 4Ch: ends the program run by throwing ProgramExit out of it.
	[[noreturn]] void DosTerminate(std::uint8_t code)
	{
		DosTerminating(code);
		throw ProgramExit{code};
	}
	// Segment of the program's prefix, the block that 4Ah resizes.
	virtual std::uint16_t ProgramSegment() const = 0;
	// The bytes of the allocated DOS block that holds `segment`, from
	// segment:0 to the block's end; empty when no allocated block holds it.
	virtual std::span<std::uint8_t> Memory(std::uint16_t segment) = 0;

protected:
	// What the machine does when the program terminates, before it unwinds.
	virtual void DosTerminating(std::uint8_t code) = 0;
};

} // namespace platform
