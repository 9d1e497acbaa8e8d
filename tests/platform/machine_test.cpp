/*
 * Checks the emulated PC as a whole: timer and interrupt controller, BIOS clock, wait and keyboard
 * calls, port timing and the state of memory at the start. Time is emulated in picoseconds and
 * moves through calls such as AdvanceTo, BiosWait and port reads, so counts and instants can be
 * compared exactly. The timer tests put a handler with a context pointer on vector 8, program
 * channel 0 with ProgramTimer and let time pass. The keyboard tests schedule keys or send raw
 * codes, then read them back through the BIOS calls or the data port.
 */
#include "platform/pc.h"
#include "tests/support/test_pc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <span>
#include <vector>

namespace platform {
namespace {

struct InterruptCounter {
	Pc* pc = nullptr;
	int calls = 0;
	// Starts as true, so a handler that never ran cannot pass the check for a cleared flag.
	bool flag_inside = true;
	static void Handle(void* context)
	{
		auto* self = static_cast<InterruptCounter*>(context);
		++self->calls;
		self->flag_inside = self->pc->InterruptsEnabled();
		// Without this the timer line stays in service and no further timer interrupt is
		// delivered.
		self->pc->Out8(pic::CommandPort, pic::EndOfInterrupt);
	}
};

// Mode byte 36h makes the channel expect the low byte and then the high byte, so the order of the
// two writes matters. 1193 is 04A9h and goes out as A9h, 04h; a divisor of 0 counts as 65536.
void ProgramTimer(Pc& pc, std::uint16_t divisor)
{
	pc.Out8(pit::ModePort, 0x36);
	pc.Out8(pit::Channel0Port, static_cast<std::uint8_t>(divisor));
	pc.Out8(pit::Channel0Port, static_cast<std::uint8_t>(divisor >> 8));
}

TEST(Machine, BiosTimerTicksAtTheStandardRate)
{
	Pc pc{test_support::TestPcConfig()};
	pc.AdvanceTo(FromSeconds(10.0));
	// 1193182 / 65536 = 18.2065 interrupts per second.
	EXPECT_EQ(pc.BiosTicks(), 182u);
}

TEST(Machine, TimerInterruptsFollowTheDivisorAndTheFlag)
{
	Pc pc{test_support::TestPcConfig()};
	InterruptCounter counter{&pc};
	pc.SetVector(8, InterruptVector{&InterruptCounter::Handle, &counter});
	ProgramTimer(pc, 1193); // about 1000.15 per second
	pc.AdvanceBy(PicosPerSecond);
	// 1193182 / 1193 gives 1000.15 interrupts in the second, of which 1000 are complete.
	EXPECT_EQ(counter.calls, 1000);
	EXPECT_FALSE(counter.flag_inside);
	EXPECT_TRUE(pc.InterruptsEnabled());

	// With the flag clear one request is held, and taken when it is set.
	pc.DisableInterrupts();
	// About a hundred ticks fall into this tenth of a second, but a line remembers only one
	// request, so the others are lost.
	pc.AdvanceBy(PicosPerSecond / 10);
	EXPECT_EQ(counter.calls, 1000);
	pc.EnableInterrupts();
	EXPECT_EQ(counter.calls, 1001);
}

// Each interrupt comes at origin + n * divisor / 1193182 s, rounded down to a
// picosecond, however many edges went before.
TEST(Machine, TimerEdgesKeepToTheExactPeriod)
{
	struct EdgeTimes {
		Pc* pc = nullptr;
		std::vector<EmuTime> at;
		static void Handle(void* context)
		{
			auto* self = static_cast<EdgeTimes*>(context);
			self->at.push_back(self->pc->Now());
			self->pc->Out8(pic::CommandPort, pic::EndOfInterrupt);
		}
	};
	// Divisor 7 gives 42613 interrupts in the quarter second, enough for a period rounded once and
	// then added up to drift visibly. Divisor 0 gives just 4.
	for (const std::uint16_t divisor : {std::uint16_t{1193}, std::uint16_t{7}, std::uint16_t{0}}) {
		Pc pc{test_support::TestPcConfig()};
		EdgeTimes edges{&pc, {}};
		pc.SetVector(8, InterruptVector{&EdgeTimes::Handle, &edges});
		// Starts the timer at an uneven instant, so that times counted from 0 instead of from the
		// origin would be wrong.
		pc.AdvanceTo(12'345'678);
		// Port writes take no emulated time, so this is also the instant at which the divisor is
		// loaded.
		const EmuTime origin = pc.Now();
		ProgramTimer(pc, divisor);
		pc.AdvanceBy(PicosPerSecond / 4);
		const std::int64_t period = divisor == 0 ? 65536 : divisor;
		ASSERT_EQ(edges.at.size(), static_cast<std::size_t>(TicksBy(origin, pc.Now(), Pit::InputHz, period)));
		for (std::size_t n = 0; n < edges.at.size(); ++n) {
			// Index 0 is the first edge, one full period after the origin, hence n + 1.
			ASSERT_EQ(edges.at[n], TickTime(origin, static_cast<std::int64_t>(n) + 1, Pit::InputHz, period))
			    << "edge " << n + 1 << " of divisor " << period;
		}
	}
}

TEST(Machine, WithoutEndOfInterruptTheTimerStaysInService)
{
	Pc pc{test_support::TestPcConfig()};
	int calls = 0;
	pc.SetVector(8, InterruptVector{[](void* c) { ++*static_cast<int*>(c); }, &calls});
	pc.AdvanceTo(FromSeconds(1.0));
	// About 18 ticks are due in the second, but this handler sends no end of interrupt, so the
	// first one blocks the rest.
	EXPECT_EQ(calls, 1);
	EXPECT_TRUE(pc.pic().InService(0));
}

// A non-specific end of interrupt ends only the line of highest priority in
// service: a timer interrupt that came in over the keyboard's leaves the
// keyboard line in service until its own end.
TEST(Machine, EndOfInterruptEndsOnlyTheHighestLineInService)
{
	Pc pc{test_support::TestPcConfig()};
	Pic& pic = pc.pic();
	pic.Raise(1);
	pic.Acknowledge(1);
	pic.Raise(0);
	pic.Acknowledge(0);
	pc.Out8(0x20, 0x20);
	EXPECT_FALSE(pic.InService(0));
	EXPECT_TRUE(pic.InService(1));
	pic.Raise(1);
	EXPECT_EQ(pic.Deliverable(), -1);
	pc.Out8(0x20, 0x20);
	EXPECT_FALSE(pic.InService(1));
	EXPECT_EQ(pic.Deliverable(), 1);
}

TEST(Machine, BiosWaitRunsWithInterruptsAndCostsItsDuration)
{
	Pc pc{test_support::TestPcConfig()};
	pc.DisableInterrupts();
	const EmuTime before = pc.Now();
	pc.BiosWait(2'000'000);
	EXPECT_EQ(pc.Now() - before, 2 * PicosPerSecond);
	// Interrupts were off before the call, so both this flag and the ticks counted below come from
	// the wait itself: 2 s * 18.2065 = 36.4 ticks, 36 of them complete.
	EXPECT_TRUE(pc.InterruptsEnabled());
	EXPECT_EQ(pc.BiosTicks(), 36u);
}

// Machines built one after another take the blocks of those gone: each
// still starts with zeroed conventional memory and sample memory, and with
// the planes a new machine's mode set leaves.
TEST(Machine, ANewMachineStartsZeroedAfterOneThatWroteItsMemory)
{
	std::vector<std::uint8_t> first_planes;
	for (int machine = 0; machine < 3; ++machine) {
		Pc pc{test_support::TestPcConfig()};
		// The program's block holds all memory at first, and the allocation below would fail
		// without this.
		pc.DosResize(pc.ProgramSegment(), 0x100);
		const std::span<std::uint8_t> memory = pc.Memory(pc.DosAllocate(0x1000).ax);
		ASSERT_FALSE(memory.empty());
		std::uint8_t sample_memory = 0;
		for (std::uint32_t address = 0; address < gf1::Dram::Size; address += 4099) {
			// Collects the bits of all samples, so one byte that is not 0 is enough to show. The
			// loop that writes A5h further down visits the same addresses, so each machine looks
			// exactly where the one before it wrote.
			sample_memory |= pc.gf1().dram().Read(address);
		}
		std::vector<std::uint8_t> planes;
		for (int plane = 0; plane < 4; ++plane) {
			for (std::uint32_t offset = 0; offset < 0x10000; offset += 97) {
				planes.push_back(pc.vga().Plane(plane, static_cast<std::uint16_t>(offset)));
			}
		}
		if (machine == 0) {
			first_planes = planes;
		}
		EXPECT_EQ(std::count(memory.begin(), memory.end(), 0), static_cast<std::ptrdiff_t>(memory.size())) << machine;
		EXPECT_EQ(sample_memory, 0) << machine;
		// The planes are compared with those of the first machine and not with 0, since setting a
		// mode may leave data in them.
		EXPECT_EQ(planes, first_planes) << machine;
		// What the next machine must not see.
		std::fill(memory.begin(), memory.end(), 0xA5);
		pc.BiosSetMode(0x13);
		pc.Out16(0x3C4, 0x0604); // unchained
		// 4000h doublewords are 65536 bytes, the whole range of offsets sampled above.
		pc.VideoFill32(0, 0xA5A5A5A5, 0x4000);
		for (std::uint32_t address = 0; address < gf1::Dram::Size; address += 4099) {
			// The address goes in two parts, the low 16 bits and then the bits above them, before
			// the data port stores a byte there.
			pc.Out8(gf1::RegisterSelectPort, gf1::reg::DramIoAddressLow);
			pc.Out16(gf1::DataLowPort, static_cast<std::uint16_t>(address));
			pc.Out8(gf1::RegisterSelectPort, gf1::reg::DramIoAddressHigh);
			pc.Out8(gf1::DataHighPort, static_cast<std::uint8_t>(address >> 16));
			pc.Out8(gf1::DramDataPort, 0xA5);
		}
		ASSERT_EQ(pc.gf1().dram().Read(4099), 0xA5);
		ASSERT_EQ(pc.vga().Plane(3, 0x1234), 0xA5);
	}
}

TEST(Machine, PortReadsCostABusCycleAndUnclaimedPortsFloat)
{
	Pc pc;
	const EmuTime before = pc.Now();
	EXPECT_EQ(pc.In8(0x0300), 0xFF);
	EXPECT_EQ(pc.Now() - before, BusCycle);
}

TEST(Keyboard, ScriptedKeysReachPortAndBuffer)
{
	Pc pc{test_support::TestPcConfig()};
	const auto upper_n = KeyStrokeForCharacter('N');
	ASSERT_TRUE(upper_n && upper_n->shifted);
	pc.keyboard().ScheduleKey(FromSeconds(1.0), FromSeconds(0.1), *upper_n);
	pc.keyboard().ScheduleKey(FromSeconds(2.0), FromSeconds(0.1), KeyStroke{scan::Escape});

	EXPECT_EQ(pc.BiosReadKey(), 0x314E); // scan 31h, 'N'
	// The read waited for the key, so time has moved exactly to the moment it was pressed.
	EXPECT_EQ(pc.Now(), FromSeconds(1.0));
	// The port keeps the last code sent; Shift went down before the N, so that is the make code of
	// N.
	EXPECT_EQ(pc.In8(keyboard::DataPort), 0x31);
	pc.AdvanceTo(FromSeconds(1.2));
	// A break code is the make code with bit 7 set: 2Ah for the left Shift becomes AAh.
	EXPECT_EQ(pc.In8(keyboard::DataPort), 0xAA); // Shift released last
	EXPECT_FALSE(pc.BiosKeyWaiting());
	// Between the press at 2.0 s and the release at 2.1 s, so the port still shows the make code.
	pc.AdvanceTo(FromSeconds(2.05));
	EXPECT_EQ(pc.In8(keyboard::DataPort), 0x01);
	EXPECT_TRUE(pc.BiosKeyWaiting());
	EXPECT_EQ(pc.BiosReadKey(), 0x011B);
	// No further key is scheduled, so the wait could never end, and the machine stops instead of
	// hanging.
	EXPECT_THROW(pc.BiosReadKey(), MachineStop);
}

// What int 16h function 00h returns for each key: (scan code, character),
// with character 0 for keys that have none; lock keys store nothing.
TEST(Keyboard, KeysReachTheBiosBufferAsScanAndCharacter)
{
	struct Case {
		const char* what;
		std::vector<std::uint8_t> codes; // make and break codes sent
		std::optional<std::uint16_t> word;
	};
	// Shift turns keypad 8 into its digit (4838h), while the grey key with its E0h prefix stays a
	// cursor key (4800h). Shift F1 has no character and shows the Shift by another scan code, 54h
	// instead of 3Bh.
	const Case cases[] = {
	    {"a", {0x1E, 0x9E}, 0x1E61},
	    {"shift a", {0x2A, 0x1E, 0x9E, 0xAA}, 0x1E41},
	    {"F1", {0x3B, 0xBB}, 0x3B00},
	    {"F10", {0x44, 0xC4}, 0x4400},
	    {"shift F1", {0x36, 0x3B, 0xBB, 0xB6}, 0x5400},
	    {"keypad up", {0x48, 0xC8}, 0x4800},
	    {"keypad 8 with shift", {0x2A, 0x48, 0xC8, 0xAA}, 0x4838},
	    {"grey up", {0xE0, 0x48, 0xE0, 0xC8}, 0x4800},
	    {"grey up with shift", {0x2A, 0xE0, 0x2A, 0xE0, 0x48, 0xE0, 0xC8, 0xE0, 0xAA, 0xAA}, 0x4800},
	    {"home", {0x47, 0xC7}, 0x4700},
	    {"page up", {0x49, 0xC9}, 0x4900},
	    {"left", {0x4B, 0xCB}, 0x4B00},
	    {"delete", {0x53, 0xD3}, 0x5300},
	    {"keypad minus", {0x4A, 0xCA}, 0x4A2D},
	    {"keypad plus", {0x4E, 0xCE}, 0x4E2B},
	    {"keypad 5", {0x4C, 0xCC}, std::nullopt},
	    {"num lock", {0x45, 0xC5}, std::nullopt},
	    {"caps lock", {0x3A, 0xBA}, std::nullopt},
	    {"ctrl", {0x1D, 0x9D}, std::nullopt},
	    {"grey enter", {0xE0, 0x1C, 0xE0, 0x9C}, 0x1C0D},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		// A new machine for each case, because a Shift or lock state would otherwise carry over
		// into the next.
		Pc pc{test_support::TestPcConfig()};
		for (const std::uint8_t code : c.codes) {
			pc.keyboard().SendCode(code);
		}
		ASSERT_EQ(pc.BiosKeyWaiting(), c.word.has_value());
		if (c.word) {
			EXPECT_EQ(pc.BiosReadKey(), *c.word);
			EXPECT_FALSE(pc.BiosKeyWaiting());
		}
	}
}

// Int 16h function 00h waits with interrupts enabled (the timer goes on)
// and gives back the caller's interrupt flag; function 11h leaves it set.
TEST(Keyboard, KeyReadGivesBackTheCallersInterruptFlag)
{
	for (const bool caller_flag : {false, true}) {
		SCOPED_TRACE(caller_flag);
		Pc pc{test_support::TestPcConfig()};
		InterruptCounter counter{&pc};
		pc.SetVector(8, InterruptVector{&InterruptCounter::Handle, &counter});
		ProgramTimer(pc, 1193);
		pc.keyboard().ScheduleKey(FromSeconds(1.0), FromSeconds(0.1), *KeyStrokeForCharacter('a'));
		if (caller_flag) {
			pc.EnableInterrupts();
		} else {
			pc.DisableInterrupts();
		}
		EXPECT_EQ(pc.BiosReadKey(), 0x1E61);
		// The key comes after one second, so all 1000 ticks were delivered during the wait, also
		// when the caller had interrupts disabled.
		EXPECT_EQ(counter.calls, 1000);
		EXPECT_EQ(pc.InterruptsEnabled(), caller_flag);
		pc.DisableInterrupts();
		EXPECT_FALSE(pc.BiosKeyWaiting());
		EXPECT_TRUE(pc.InterruptsEnabled());
	}
}

} // namespace
} // namespace platform

namespace platform {
namespace {

// A timer handler that, like the player's, spends bus cycles on port reads.
struct BusyHandler {
	Pc* pc = nullptr;
	int calls = 0;
	static void Handle(void* context)
	{
		auto* self = static_cast<BusyHandler*>(context);
		++self->calls;
		for (int i = 0; i < 6; ++i) {
			// Each read costs a bus cycle, so an interrupt delays the polling it breaks into, and
			// a skipped poll has to account for that.
			self->pc->In8(0x220);
		}
		self->pc->Out8(pic::CommandPort, pic::EndOfInterrupt);
	}
};

TEST(Machine, SkippedPollingEndsWhereReadByReadPollingEnds)
{
	for (const std::uint8_t mode : {std::uint8_t{0x03}, std::uint8_t{0x13}}) {
		Pc plain{test_support::TestPcConfig()};
		Pc skipping{test_support::TestPcConfig()};
		BusyHandler plain_handler{&plain};
		BusyHandler skipping_handler{&skipping};
		for (auto [pc, handler] : {std::pair{&plain, &plain_handler}, std::pair{&skipping, &skipping_handler}}) {
			pc->BiosSetMode(mode);
			pc->SetVector(8, InterruptVector{&BusyHandler::Handle, handler});
			ProgramTimer(*pc, 1193);
			// Lets both machines start polling in the middle of a frame with the timer already
			// running.
			pc->AdvanceBy(FromSeconds(0.0123));
		}
		for (int wait = 0; wait < 40; ++wait) {
			// Waits in turn for the retrace bit to clear and to set, so forty waits span about
			// twenty frames.
			const std::uint8_t expected = (wait % 2) ? 0x08 : 0x00;
			// The body can be empty because every read moves emulated time on by itself.
			while ((plain.In8(0x3DA) & 0x08) != expected) {
			}
			skipping.PollUntil(0x3DA, 0x08, expected);
			ASSERT_EQ(plain.Now(), skipping.Now()) << "mode " << int{mode} << ", wait " << wait;
		}
		EXPECT_EQ(plain_handler.calls, skipping_handler.calls);
		// Makes sure that many interrupts fell into the waits; without them the equal times would
		// prove little.
		EXPECT_GT(plain_handler.calls, 200);
	}
}

} // namespace
} // namespace platform
