#pragma once

// A player on a fresh emulated PC, with every port access it makes logged,
// and the card's register writes decoded from the log.

#include "music/player.h"
#include "platform/pc.h"
#include "tests/music/fixture_module.h"
#include "tests/support/logging_machine.h"
#include "tests/support/port_recorder.h"
#include "tests/support/temp_path.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace music_test {

using platform::PortAccess;
using platform::PortOp;
using test_support::LoggingMachine;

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
		if (a.op != PortOp::Write) {
			continue;
		}
		if (a.port == 0x322) {
			voice = a.value & 31;
		} else if (a.port == 0x323) {
			reg = static_cast<std::uint8_t>(a.value);
		} else if (a.port == 0x324 && a.width == 16) {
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

inline constexpr char ModuleName[] = "MODULE.MOD";

// A PC with a module file in its current directory and a player over it.
class PlayerRig {
public:
	// Without record_ports the port accesses are not kept (a large upload).
	explicit PlayerRig(const FixtureModule& module, platform::PcConfig config = {}, std::size_t truncate_to = SIZE_MAX,
	                   bool record_ports = true)
	    : pc_(Configure(config)), machine(pc_), player(machine)
	{
		machine.log_ports = false;
		if (record_ports) {
			recorder_ = std::make_unique<platform::PortRecorder>(pc_);
		}
		module.Write(folder_ / ModuleName, truncate_to);
	}
	PlayerRig() : PlayerRig(FixtureModule()) {}

	// The driver's sound set-up up to the load: program block shrunk, card
	// reset, defaults.
	std::uint8_t Load(const char* name = ModuleName)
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
		if (recorder_) {
			recorder_->Clear();
		}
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
		const std::size_t from = ports().accesses.size();
		RunInterrupt();
		return CardWrites(ports().accesses, from);
	}

	platform::Pc& pc() { return pc_; }
	platform::PortRecorder& ports() { return *recorder_; }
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

	std::unique_ptr<platform::PortRecorder> recorder_;

public:
	LoggingMachine machine;
	music::Player player;
};

} // namespace music_test
