// The show's music: the player's timer runs from the first BIOS call that
// lets interrupts in (the first title hold), not from PlayerStart.

#include "driver/show.h"
#include "platform/pc.h"
#include "tests/support/logging_machine.h"
#include "tests/support/port_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace driver {
namespace {

using platform::EmuTime;

TEST(ShowMusic, StartsAtTheFirstTitleHold)
{
	platform::PcConfig config;
	config.current_directory = QOLM_DATA_DIR;
	platform::Pc pc(config);
	platform::PortRecorder ports(pc);
	test_support::LoggingMachine machine(pc);
	machine.stop_after_first_wait = true;
	pc.keyboard().ScheduleKey(0, platform::FromSeconds(0.1), *platform::KeyStrokeForCharacter('y'));
	pc.keyboard().ScheduleKey(platform::FromSeconds(0.2), platform::FromSeconds(3600),
	                          platform::KeyStroke{platform::scan::Escape});
	Show show(machine);
	try {
		show.Run();
	} catch (const platform::ProgramExit&) {
	} catch (const platform::MachineStop&) {
	}

	// PlayerStart: the timer's new divisor. The player's first card work
	// after it: a voice selected at the fifth interrupt after the first tick.
	const auto& log = ports.accesses;
	const auto divisor = std::find_if(log.begin(), log.end(), [](const platform::PortAccess& a) {
		return a.op == platform::PortOp::Write && a.port == 0x40 && a.value == 0x04;
	});
	ASSERT_NE(divisor, log.end());
	const auto music = std::find_if(divisor, log.end(), [](const platform::PortAccess& a) {
		return a.op == platform::PortOp::Write && a.port == 0x322;
	});
	ASSERT_NE(music, log.end()) << "the music never started";
	ASSERT_FALSE(machine.flag_setting_calls.empty());
	const EmuTime hold = machine.flag_setting_calls.front();
	EXPECT_GT(hold - divisor->time, platform::FromSeconds(0.1)) << "the first hold comes well after PlayerStart";
	// The interrupt held pending since PlayerStart is the first; the first
	// tick is the 21st, the voice update 5 later: about 25 ms into the hold.
	EXPECT_GE(music->time, hold);
	EXPECT_NEAR(platform::ToSeconds(music->time - hold), 0.025, 0.002);
}

} // namespace
} // namespace driver
