#pragma once

// A player on a fresh emulated PC, with every port access it makes logged,
// and the card's register writes decoded from the log.

#include "music/player.h"
#include "platform/pc.h"
#include "tests/music/fixture_module.h"
#include "tests/support/temp_path.h"

#include <cstdint>
#include <vector>

namespace music_test {

struct PortAccess {
	platform::EmuTime time;
	std::uint16_t port;
	std::uint16_t value;
	bool write;
	bool wide;
};

// The PC as the player sees it, passing everything on to the real one and
// keeping a log of port accesses and of DOS opens and closes.
class LoggingMachine : public platform::Machine {
public:
	explicit LoggingMachine(platform::Pc& pc) : pc_(pc) {}

	std::vector<PortAccess> log;
	int opens = 0;
	int closes = 0;

	void Out8(std::uint16_t port, std::uint8_t value) override
	{
		log.push_back({pc_.Now(), port, value, true, false});
		pc_.Out8(port, value);
	}
	void Out16(std::uint16_t port, std::uint16_t value) override
	{
		log.push_back({pc_.Now(), port, value, true, true});
		pc_.Out16(port, value);
	}
	std::uint8_t In8(std::uint16_t port) override
	{
		const std::uint8_t value = pc_.In8(port);
		log.push_back({pc_.Now(), port, value, false, false});
		return value;
	}
	std::uint16_t In16(std::uint16_t port) override
	{
		const std::uint16_t value = pc_.In16(port);
		log.push_back({pc_.Now(), port, value, false, true});
		return value;
	}
	std::uint8_t PollUntil(std::uint16_t port, std::uint8_t mask, std::uint8_t expected) override
	{
		return pc_.PollUntil(port, mask, expected);
	}
	void VideoStore8(std::uint16_t offset, std::uint8_t value) override { pc_.VideoStore8(offset, value); }
	void VideoStore16(std::uint16_t offset, std::uint16_t value) override { pc_.VideoStore16(offset, value); }
	void VideoStore32(std::uint16_t offset, std::uint32_t value) override { pc_.VideoStore32(offset, value); }
	std::uint8_t VideoLoad8(std::uint16_t offset) override { return pc_.VideoLoad8(offset); }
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
	void BiosWait(std::uint32_t microseconds) override { pc_.BiosWait(microseconds); }
	bool BiosKeyWaiting() override { return pc_.BiosKeyWaiting(); }
	std::uint16_t BiosReadKey() override { return pc_.BiosReadKey(); }
	std::uint32_t BiosTicks() const override { return pc_.BiosTicks(); }
	void DosPrint(const char* text) override { pc_.DosPrint(text); }
	platform::DosResult DosOpen(const char* name, std::uint8_t access) override
	{
		const platform::DosResult result = pc_.DosOpen(name, access);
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
	void DosTerminating(std::uint8_t) override {}

private:
	platform::Pc& pc_;
};

// One write to a card register: the voice selected at the time (for voice
// registers), the index and the value (8-bit registers: the byte written).
struct RegisterWrite {
	int voice;
	std::uint8_t reg;
	std::uint16_t value;
	bool operator==(const RegisterWrite&) const = default;
};

inline std::vector<RegisterWrite> CardWrites(const std::vector<PortAccess>& log, std::size_t from = 0,
                                             std::size_t to = SIZE_MAX)
{
	std::vector<RegisterWrite> writes;
	int voice = 0;
	std::uint8_t reg = 0;
	for (std::size_t i = from; i < log.size() && i < to; ++i) {
		const PortAccess& a = log[i];
		if (!a.write) {
			continue;
		}
		if (a.port == 0x322) {
			voice = a.value & 31;
		} else if (a.port == 0x323) {
			reg = static_cast<std::uint8_t>(a.value);
		} else if (a.port == 0x324 && a.wide) {
			writes.push_back({voice, reg, a.value});
		} else if (a.port == 0x325) {
			writes.push_back({voice, reg, a.value});
		}
	}
	return writes;
}

// The writes of one voice to one register.
inline std::vector<std::uint16_t> WritesTo(const std::vector<RegisterWrite>& writes, int voice, std::uint8_t reg)
{
	std::vector<std::uint16_t> values;
	for (const RegisterWrite& w : writes) {
		if (w.voice == voice && w.reg == reg) {
			values.push_back(w.value);
		}
	}
	return values;
}

inline constexpr char kModuleName[] = "MODULE.MOD";

// A PC with a module file in its current directory and a player over it.
class PlayerRig {
public:
	explicit PlayerRig(const FixtureModule& module, platform::PcConfig config = {}, std::size_t truncate_to = SIZE_MAX)
	    : pc_(Configure(config)), machine(pc_), player(machine)
	{
		module.Write(folder_ / kModuleName, truncate_to);
	}
	PlayerRig() : pc_(Configure({})), machine(pc_), player(machine) {}

	// The driver's sound set-up up to the load: program block shrunk, card
	// reset, defaults.
	std::uint8_t Load(const char* name = kModuleName)
	{
		pc_.DosResize(pc_.ProgramSegment(), 0x46C);
		player.PlayerInit();
		player.PlayerDefaults();
		return player.LoadModule(name);
	}
	// Load and start; the log then holds only what comes after the start.
	void Start()
	{
		Load();
		player.PlayerStart();
		machine.log.clear();
	}
	// Lets exactly one more timer interrupt happen.
	void RunInterrupt() { pc_.AdvanceTo(pc_.pit().NextEventTime()); }
	void RunInterrupts(int n)
	{
		for (int i = 0; i < n; ++i) {
			RunInterrupt();
		}
	}
	// The card writes of the next interrupt.
	std::vector<RegisterWrite> NextInterruptWrites()
	{
		const std::size_t from = machine.log.size();
		RunInterrupt();
		return CardWrites(machine.log, from);
	}

	platform::Pc& pc() { return pc_; }
	const std::filesystem::path& folder() const { return folder_; }

private:
	platform::PcConfig Configure(platform::PcConfig config)
	{
		folder_ = test_support::TempPath("dos");
		std::filesystem::create_directories(folder_);
		config.current_directory = folder_;
		return config;
	}

	std::filesystem::path folder_;
	platform::Pc pc_;

public:
	LoggingMachine machine;
	music::Player player;
};

} // namespace music_test
