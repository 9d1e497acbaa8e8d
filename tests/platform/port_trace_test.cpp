/*
 * Checks the record that the emulated PC gives of its port accesses, the log lines made from it,
 * and the cases in which an access stops the machine. A PortRecorder attached to a Pc collects the
 * accesses made after it is constructed, so the tests set the machine up first and attach it last.
 * Traffic drops the times, for comparisons where only port, width, direction and value count. A
 * poll is a single record that stands for many reads, and MachineStop is thrown where a wait could
 * never end or where a strict machine meets an unclaimed port.
 */
#include "host/output/port_log.h"
#include "tests/support/port_recorder.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

// A timer handler that acknowledges its interrupt, as the player's does.
void AcknowledgeTimer(void* context)
{
	static_cast<Pc*>(context)->Out8(pic::CommandPort, pic::EndOfInterrupt);
}

TEST(PortTrace, EveryAccessInOrderWithTimeWidthAndValue)
{
	Pc pc;
	PortRecorder recorder(pc);
	const EmuTime start = pc.Now();
	pc.Out8(0x3C4, 0x02);
	pc.Out16(0x3C4, 0x0F02);
	// Kept for the comparison below, because the status depends on the instant of the read.
	const std::uint8_t status = pc.In8(0x3DA);
	pc.In16(0x324);

	ASSERT_EQ(recorder.accesses.size(), 4u);
	EXPECT_EQ(recorder.accesses[0], (PortAccess{.time = start, .port = 0x3C4, .op = PortOp::Write, .value = 0x02}));
	EXPECT_EQ(Traffic(recorder.accesses), (std::vector<PortTraffic>{Write(0x3C4, 0x02),
	                                                                Write(0x3C4, 0x0F02, 16),
	                                                                {0x3DA, 8, PortOp::Read, status},
	                                                                {0x324, 16, PortOp::Read, pc.gf1().In16(0x324)}}));
	// A read is seen at its instant, one bus cycle on.
	EXPECT_EQ(recorder.accesses[2].time, start + BusCycle);
	// The two writes took no time, so the second read comes just two bus cycles after the start.
	EXPECT_EQ(recorder.accesses[3].time, start + 2 * BusCycle);
	// The word write to 3C4h also reaches 3C5h, but it is recorded once, under the port it was
	// addressed to.
	EXPECT_EQ(Traffic(recorder.Writes(0x3C5, 0x3C5)), std::vector<PortTraffic>{});
}

TEST(PortTrace, APollIsOneRecordAfterTheInterruptsTakenDuringIt)
{
	Pc pc;
	pc.BiosSetMode(0x13);
	pc.SetVector(8, InterruptVector{&AcknowledgeTimer, &pc});
	pc.Out8(pit::ModePort, 0x36);
	pc.Out8(pit::Channel0Port, 0xA9); // 1193: a tick a millisecond, several a frame
	pc.Out8(pit::Channel0Port, 0x04);
	// Leaves any retrace that is under way, so the recorded poll has to wait for the next one to
	// begin and ticks can fall into it.
	pc.PollUntil(0x3DA, 0x08, 0x00);
	PortRecorder recorder(pc);
	const EmuTime before = pc.Now();
	const std::uint8_t value = pc.PollUntil(0x3DA, 0x08, 0x08);

	ASSERT_GE(recorder.accesses.size(), 2u);
	const PortAccess& poll = recorder.accesses.back();
	EXPECT_EQ(poll.op, PortOp::Poll);
	EXPECT_EQ(poll.port, 0x3DA);
	EXPECT_EQ(poll.value, value);
	EXPECT_EQ(poll.mask, 0x08);
	EXPECT_EQ(poll.expected, 0x08);
	EXPECT_EQ(poll.time, pc.Now());
	EXPECT_EQ(poll.first_read, before + BusCycle);
	// Reads are one bus cycle apart and both ends count: a first read at cycle 1 and a last one at
	// cycle 4 make (4 - 1) + 1 = 4 reads. The handler only writes, which takes no time, so it
	// leaves no gap in the row.
	EXPECT_EQ(poll.reads, static_cast<std::uint64_t>((poll.time - poll.first_read) / BusCycle) + 1);
	// The interrupts in between show as their end-of-interrupt writes.
	const std::vector<PortAccess> between(recorder.accesses.begin(), recorder.accesses.end() - 1);
	EXPECT_EQ(Traffic(between), std::vector<PortTraffic>(between.size(), Write(pic::CommandPort, 0x20)));
	for (const PortAccess& access : between) {
		EXPECT_GT(access.time, poll.first_read);
		EXPECT_LT(access.time, poll.time);
	}
}

TEST(PortTrace, LogLines)
{
	// Times are printed in seconds with nine decimals and numbers in decimal, so port 3C4h appears
	// as 964.
	EXPECT_EQ(host::PortLogLine(PortAccess{.time = PicosPerMicro, .port = 0x3C4, .op = PortOp::Write, .value = 2}),
	          R"({"t":0.000001000,"op":"out","width":8,"port":964,"value":2})");
	EXPECT_EQ(host::PortLogLine(PortAccess{.time = 0, .port = 0x324, .width = 16, .op = PortOp::Read, .value = 0x1234}),
	          R"({"t":0.000000000,"op":"in","width":16,"port":804,"value":4660})");
	EXPECT_EQ(host::PortLogLine(PortAccess{.time = 2 * PicosPerMicro,
	                                       .port = 0x3DA,
	                                       .op = PortOp::Poll,
	                                       .value = 9,
	                                       .mask = 8,
	                                       .expected = 8,
	                                       .reads = 3,
	                                       .first_read = PicosPerMicro}),
	          R"({"t":0.000002000,"op":"poll","width":8,"port":986,"value":9,"mask":8,"expected":8,"reads":3,)"
	          R"("first":0.000001000})");
}

TEST(PortTrace, UnclaimedPortsStopTheMachineWhenAsked)
{
	struct Case {
		const char* what;
		void (*access)(Pc&);
		const char* message;
	};
	// A word access covers two ports: the write to 3DAh fails on its high byte at 3DBh, which
	// nobody claims. The poll asks for a set bit, which the floating value FFh provides at once,
	// so a lenient machine finishes it.
	const Case cases[] = {
	    {"out8", [](Pc& pc) { pc.Out8(0x300, 1); }, "writes to port 300h"},
	    {"in8", [](Pc& pc) { pc.In8(0x2FF); }, "reads from port 2FFh"},
	    {"out16 high byte", [](Pc& pc) { pc.Out16(0x3DA, 0); }, "writes to port 3DBh"},
	    {"in16", [](Pc& pc) { pc.In16(0x1234); }, "reads from port 1234h"},
	    {"poll", [](Pc& pc) { pc.PollUntil(0x201, 0x10, 0x10); }, "reads from port 201h"},
	};
	for (const Case& c : cases) {
		Pc strict(PcConfig{.stop_on_unclaimed_port = true});
		try {
			c.access(strict);
			ADD_FAILURE() << c.what << ": no stop";
		} catch (const MachineStop& stop) {
			EXPECT_NE(std::string(stop.what()).find(c.message), std::string::npos) << c.what << ": " << stop.what();
		}
		Pc lenient;
		EXPECT_NO_THROW(c.access(lenient)) << c.what;
	}
	// The floating bus never gives another value: a poll for one would not end.
	Pc lenient;
	// FFh has bit 4 set for good, so waiting for it to clear has to stop even a machine that
	// tolerates unclaimed ports.
	EXPECT_THROW(lenient.PollUntil(0x201, 0x10, 0x00), MachineStop);

	Pc strict(PcConfig{.stop_on_unclaimed_port = true});
	// The strict setting must not trip over the ports that a mode set uses itself.
	EXPECT_NO_THROW(strict.BiosSetMode(0x13));
	EXPECT_NO_THROW(strict.Out16(0x3C4, 0x0F02));
}

TEST(PortTrace, AWaitForARetraceThatCannotComeStopsTheMachine)
{
	Pc pc;
	pc.BiosSetMode(0x13);
	// CRTC Mode Control bit 7 clear holds the CRTC in reset: no retrace.
	pc.Out8(0x3D4, 0x17);
	// 23h is A3h, the usual value for mode 13h, with bit 7 cleared.
	pc.Out8(0x3D5, 0x23);
	// With no retrace the bit is 0, so this wait can end; only the opposite one below cannot.
	EXPECT_EQ(pc.PollUntil(0x3DA, 0x08, 0x00) & 0x08, 0);
	try {
		pc.PollUntil(0x3DA, 0x08, 0x08);
		FAIL() << "no stop";
	} catch (const MachineStop& stop) {
		// The whole text is compared, so any change to the wording of the stop has to be made here
		// too.
		EXPECT_STREQ(stop.what(), "the program waits for the vertical retrace bit of port 3DAh to become 1, and with "
		                          "the VGA's present timing it never changes");
	}
}

} // namespace
} // namespace platform
