/*
 * Stands between code under test and a Pc: calls made through the Machine interface are forwarded
 * to the wrapped Pc, whose clock and device state stay the real ones. Around some of these calls
 * it adds to public fields, which a test may read, clear or set between steps. Timestamps come
 * from the wrapped Pc's clock, so they compare directly with frame times from the same Pc.
 */
#pragma once

// The PC as a program sees it, passing everything on to an emulated PC and
// keeping a log of port accesses, DOS opens and closes, and the BIOS calls
// that let interrupts in.

#include "platform/pc.h"

#include <cstdint>
#include <vector>

namespace test_support {

// One port access, read or write. An 8-bit value is widened to 16 bits, so `wide` is what tells an
// 8-bit access from a 16-bit one.
struct PortAccess {
	platform::EmuTime time;
	std::uint16_t port;
	std::uint16_t value;
	bool write;
	bool wide;
};

class LoggingMachine : public platform::Machine {
public:
	explicit LoggingMachine(platform::Pc& pc) : pc_(pc) {}

	// In program order, and growing until a test clears it. Clearing after set-up makes entry 0
	// the first access of the part under test.
	std::vector<PortAccess> log;
	// Gates the port log alone; opens, closes and flag_setting_calls are recorded either way.
	bool log_ports = true;
	int opens = 0;
	int closes = 0;
	// When the program called the BIOS services that return with the
	// interrupt flag set (the timed wait and the key status).
	std::vector<platform::EmuTime> flag_setting_calls;
	// Stop the program (MachineStop) when its first timed wait is over.
	bool stop_after_first_wait = false;

	void Out8(std::uint16_t port, std::uint8_t value) override
	{
		// Logged before forwarding, so the time is the one just before the write, and the entry
		// remains even if the Pc throws.
		if (log_ports) {
			log.push_back({pc_.Now(), port, value, true, false});
		}
		pc_.Out8(port, value);
	}
	void Out16(std::uint16_t port, std::uint16_t value) override
	{
		if (log_ports) {
			log.push_back({pc_.Now(), port, value, true, true});
		}
		pc_.Out16(port, value);
	}
	std::uint8_t In8(std::uint16_t port) override
	{
		// The value is known only after the read, so the time is taken afterwards too, and a read
		// that throws leaves no entry.
		const std::uint8_t value = pc_.In8(port);
		if (log_ports) {
			log.push_back({pc_.Now(), port, value, false, false});
		}
		return value;
	}
	std::uint16_t In16(std::uint16_t port) override
	{
		const std::uint16_t value = pc_.In16(port);
		if (log_ports) {
			log.push_back({pc_.Now(), port, value, false, true});
		}
		return value;
	}
	std::uint8_t PollUntil(std::uint16_t port, std::uint8_t mask, std::uint8_t expected) override
	{
		// Polls leave no entry. A fade of 121 steps with 49 writes each thus logs exactly 5929
		// accesses, however often it polls the status.
		return pc_.PollUntil(port, mask, expected);
	}
	void VideoStore8(std::uint16_t offset, std::uint8_t value) override { pc_.VideoStore8(offset, value); }
	void VideoStore16(std::uint16_t offset, std::uint16_t value) override { pc_.VideoStore16(offset, value); }
	void VideoStore32(std::uint16_t offset, std::uint32_t value) override { pc_.VideoStore32(offset, value); }
	std::uint8_t VideoLoad8(std::uint16_t offset) override { return pc_.VideoLoad8(offset); }
	void VideoFill16(std::uint16_t offset, std::uint16_t value, std::uint32_t count) override
	{
		pc_.VideoFill16(offset, value, count);
	}
	void VideoFill32(std::uint16_t offset, std::uint32_t value, std::uint32_t count) override
	{
		pc_.VideoFill32(offset, value, count);
	}
	void DisableInterrupts() override { pc_.DisableInterrupts(); }
	void EnableInterrupts() override { pc_.EnableInterrupts(); }
	bool InterruptsEnabled() const override { return pc_.InterruptsEnabled(); }
	platform::InterruptVector GetVector(std::uint8_t number) const override { return pc_.GetVector(number); }
	void SetVector(std::uint8_t number, platform::InterruptVector vector) override { pc_.SetVector(number, vector); }
	void BiosSetMode(std::uint8_t mode) override { pc_.BiosSetMode(mode); }
	void BiosLoadDac(std::uint8_t first, std::uint16_t count, const std::uint8_t* rgb) override
	{
		pc_.BiosLoadDac(first, count, rgb);
	}
	void BiosWait(std::uint32_t microseconds) override
	{
		// Taken before the wait, so this is its start, not its end.
		flag_setting_calls.push_back(pc_.Now());
		pc_.BiosWait(microseconds);
		// Thrown after the Pc has waited, so its clock already includes the wait. The flag is not
		// reset: while it is set, every further wait throws as well.
		if (stop_after_first_wait) {
			throw platform::MachineStop("the first timed wait is over");
		}
	}
	bool BiosKeyWaiting() override
	{
		flag_setting_calls.push_back(pc_.Now());
		return pc_.BiosKeyWaiting();
	}
	std::uint16_t BiosReadKey() override { return pc_.BiosReadKey(); }
	std::uint32_t BiosTicks() const override { return pc_.BiosTicks(); }
	void DosPrint(const char* text) override { pc_.DosPrint(text); }
	platform::DosResult DosOpen(const char* name, std::uint8_t access) override
	{
		const platform::DosResult result = pc_.DosOpen(name, access);
		// Carry marks a failed call, which is not counted, so opens minus closes is the number of
		// files still open.
		opens += result.carry ? 0 : 1;
		return result;
	}
	platform::DosResult DosRead(std::uint16_t handle, void* buffer, std::uint16_t count) override
	{
		return pc_.DosRead(handle, buffer, count);
	}
	platform::DosResult DosSeek(std::uint16_t handle, std::uint8_t origin, std::int32_t offset) override
	{
		return pc_.DosSeek(handle, origin, offset);
	}
	platform::DosResult DosClose(std::uint16_t handle) override
	{
		const platform::DosResult result = pc_.DosClose(handle);
		closes += result.carry ? 0 : 1;
		return result;
	}
	platform::DosResult DosAllocate(std::uint16_t paragraphs) override { return pc_.DosAllocate(paragraphs); }
	platform::DosResult DosFree(std::uint16_t segment) override { return pc_.DosFree(segment); }
	platform::DosResult DosResize(std::uint16_t segment, std::uint16_t paragraphs) override
	{
		return pc_.DosResize(segment, paragraphs);
	}
	std::uint16_t ProgramSegment() const override { return pc_.ProgramSegment(); }
	std::span<std::uint8_t> Memory(std::uint16_t segment) override { return pc_.Memory(segment); }

protected:
	// Does nothing, and does not pass the call on to the wrapped Pc.
	void DosTerminating(std::uint8_t) override {}

private:
	// Not owned: the Pc must outlive this object. Calls made on the Pc directly bypass the log.
	platform::Pc& pc_;
};

} // namespace test_support
