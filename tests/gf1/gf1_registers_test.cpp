#include "tests/gf1/gf1_card.h"
#include "tests/support/test_pc.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace gf1_test {
namespace {

TEST(Gf1Registers, DramIoWritesLandAtTheAddressedBytes)
{
	platform::Pc pc{test_support::TestPcConfig()};
	Card card(pc);
	card.Init();
	const std::uint32_t addresses[] = {0x00000, 0x0FFFF, 0x10000, 0x12345, 0x3FFFF, 0x40000, 0xFFFFF};
	std::uint8_t value = 0x11;
	for (const std::uint32_t a : addresses) {
		card.Poke(a, value);
		value = static_cast<std::uint8_t>(value + 0x22);
	}
	value = 0x11;
	for (const std::uint32_t a : addresses) {
		EXPECT_EQ(pc.gf1().dram().Read(a), value) << std::hex << a;
		// Read back through the port at the same address.
		card.Write16(0x43, static_cast<std::uint16_t>(a));
		card.Write8(0x44, static_cast<std::uint8_t>(a >> 16));
		EXPECT_EQ(pc.In8(DramDataPort), value) << std::hex << a;
		value = static_cast<std::uint8_t>(value + 0x22);
	}
	// Neighbours untouched; the high register keeps only address bits 19..16.
	EXPECT_EQ(pc.gf1().dram().Read(0x12344), 0);
	EXPECT_EQ(pc.gf1().dram().Read(0x12346), 0);
	card.Write16(0x43, 0x2345);
	card.Write8(0x44, 0xF1);
	EXPECT_EQ(card.Read16(0x43), 0x2345);
	EXPECT_EQ(card.Read8(0x44), 0x01);
	EXPECT_EQ(pc.In8(DramDataPort), 0x11 + 3 * 0x22);
}

TEST(Gf1Registers, SixteenBitRegistersWrittenBytewise)
{
	platform::Pc pc{test_support::TestPcConfig()};
	Card card(pc);
	card.Init();
	card.Select(5);
	// Low byte to 3X4 only latches; 3X5 writes the whole register.
	pc.Out8(RegisterSelectPort, 0x01);
	pc.Out8(DataLowPort, 0x34);
	EXPECT_EQ(card.Read16(0x81), 0x0000);
	pc.Out8(RegisterSelectPort, 0x01);
	pc.Out8(DataHighPort, 0x12);
	EXPECT_EQ(card.Read16(0x81), 0x1234);
	// Byte reads: 3X4 the low byte, 3X5 the high byte.
	pc.Out8(RegisterSelectPort, 0x81);
	EXPECT_EQ(pc.In8(DataLowPort), 0x34);
	EXPECT_EQ(pc.In8(DataHighPort), 0x12);
	// An 8-bit register takes the high byte of a 16-bit write.
	card.Write16(0x0C, 0x0B77);
	EXPECT_EQ(card.Read8(0x8C), 0x0B);
	// Voice registers belong to the selected voice.
	card.Select(6);
	EXPECT_EQ(card.Read16(0x81), 0x0000);
}

TEST(Gf1Registers, LocationsKeepTheirFractionBits)
{
	platform::Pc pc{test_support::TestPcConfig()};
	Card card(pc);
	card.Init();
	card.Select(0);
	card.Write16(0x02, 0xFFFF);
	card.Write16(0x03, 0xFFFF);
	EXPECT_EQ(card.Read16(0x82), 0x1FFF); // address bits 19..7
	EXPECT_EQ(card.Read16(0x83), 0xFFE0); // 4 fraction bits
	card.Write16(0x0A, 0x1234);
	card.Write16(0x0B, 0xABCD);
	EXPECT_EQ(card.Read16(0x8A), 0x1234);
	EXPECT_EQ(card.Read16(0x8B), 0xABCD); // all 9 fraction bits
	card.Write16(0x09, 0xABCF);
	EXPECT_EQ(card.Read16(0x89), 0xABC0);
}

TEST(Gf1Registers, ResetDropsEnablesOnTheReleasingWrite)
{
	platform::Pc pc{test_support::TestPcConfig()};
	Card card(pc);
	card.Write8(0x4C, 0x00);
	card.Write8(0x4C, 0x07);
	EXPECT_EQ(card.Read8(0x4C), 0x01);
	card.Write8(0x4C, 0x07);
	EXPECT_EQ(card.Read8(0x4C), 0x07);
	pc.Out8(RegisterSelectPort, 0x4C);
	EXPECT_EQ(pc.In8(DataLowPort), 0x07); // the same byte on both data ports
	card.Write8(0x4C, 0x06);
	EXPECT_EQ(card.Read8(0x4C), 0x00);
}

TEST(Gf1Registers, MasterResetStopsVoicesAndClearsControlState)
{
	platform::Pc pc{test_support::TestPcConfig()};
	Card card(pc);
	card.Init();
	card.Write8(0x0E, 0xDF);
	card.Write8(0x41, 0x21);
	card.Write8(0x45, 0x0C);
	card.Write8(0x49, 0x21);
	// Voice 1 loops at full volume with its wave interrupt pending and a
	// ramp running; voice 2 is mid-ramp.
	card.Play(1, {.start = 0x1000, .end = 0x1004, .current = 0x1000, .pan = 3, .mode = 0x28});
	card.Select(2);
	card.Write16(0x09, 0x8000);
	card.Write8(0x06, 0x01);
	card.Write8(0x08, 0xF0);
	card.Write8(0x0D, 0x00);
	card.RunFrames(8);
	ASSERT_EQ(card.Read8(0x8F), 0x40 | 0x20 | 1);
	card.RunFrames(8); // raised again

	card.Write8(0x4C, 0x00);
	card.Delay();
	card.Write8(0x4C, 0x01);
	card.Delay();
	EXPECT_EQ(pc.gf1().ActiveVoices(), 14);
	EXPECT_EQ(card.Read8(0x8F), 0xFF) << "no interrupt survives the reset";
	struct Global {
		std::uint8_t reg;
		std::uint8_t value;
	};
	for (const Global g : {Global{0x41, 0}, Global{0x45, 0}, Global{0x49, 0}, Global{0x8E, 0xED}}) {
		EXPECT_EQ(card.Read8(g.reg), g.value) << std::hex << int(g.reg);
	}
	for (const int v : {1, 2}) {
		card.Select(v);
		EXPECT_EQ(card.Read8(0x80) & 0xA3, 0x03) << "voice " << v << " wave stopped";
		EXPECT_EQ(card.Read8(0x8D) & 0xA3, 0x03) << "voice " << v << " ramp stopped";
		EXPECT_EQ(card.Read16(0x89), 0x0000) << "voice " << v;
		EXPECT_EQ(card.Read8(0x8C), 7) << "voice " << v;
	}
	card.Select(1);
	const std::uint32_t at = card.ReadLocation();
	card.RunFrames(20);
	EXPECT_EQ(card.ReadLocation(), at);
	card.Select(2);
	EXPECT_EQ(card.Read16(0x89), 0x0000);
}

TEST(Gf1Registers, HeldInResetNothingMoves)
{
	platform::Pc pc{test_support::TestPcConfig()};
	Card card(pc);
	card.Init();
	card.Play(0, {.start = 0x1000, .end = 0x9000, .current = 0x1000});
	card.Write8(0x4C, 0x00);
	card.StartCapture();
	card.RunFor(2 * platform::PicosPerMilli);
	EXPECT_EQ(card.ReadLocation(), 0x1000u << 9);
	ASSERT_FALSE(card.capture.samples.empty());
	EXPECT_EQ(std::count(card.capture.samples.begin(), card.capture.samples.end(), 0),
	          static_cast<std::ptrdiff_t>(card.capture.samples.size()));
}

TEST(Gf1Registers, ActiveVoicesSetTheRate)
{
	platform::Pc pc{test_support::TestPcConfig()};
	Card card(pc);
	struct Case {
		std::uint8_t written;
		int voices;
		std::uint8_t read_back;
	};
	for (const Case c : {Case{0xD3, 20, 0xF3}, Case{0xCD, 14, 0xED}, Case{0xDF, 32, 0xFF}, Case{0xC0, 14, 0xE0}}) {
		card.Write8(0x0E, c.written);
		EXPECT_EQ(pc.gf1().ActiveVoices(), c.voices);
		EXPECT_DOUBLE_EQ(pc.gf1().OutputRateHz(), 617400.0 / c.voices);
		EXPECT_EQ(card.Read8(0x8E), c.read_back);
	}
	// A second of output at 20 voices is exactly 30870 frames.
	card.Write8(0x4C, 0x01);
	card.Write8(0x0E, 0xD3);
	const std::uint64_t before = pc.gf1().FramesProduced();
	card.RunFor(platform::PicosPerSecond);
	EXPECT_NEAR(static_cast<double>(pc.gf1().FramesProduced() - before), 30870.0, 1.0);
}

TEST(Gf1Registers, StatusReadsAndReadToClear)
{
	platform::Pc pc{test_support::TestPcConfig()};
	Card card(pc);
	card.Init();
	// Mix control is write-only: reads float and change nothing.
	EXPECT_EQ(pc.In8(MixControlPort), 0xFF);
	EXPECT_EQ(card.Read8(0x41) & 0x40, 0);
	EXPECT_EQ(card.Read8(0x49) & 0x40, 0);
	EXPECT_EQ(card.Read8(0x8F), 0xFF) << "no interrupt pending";

	// A one-shot voice with its wave interrupt enabled raises it at the end.
	card.Play(2, {.start = 0x1000, .end = 0x1004, .current = 0x1000, .mode = 0x20});
	card.RunFrames(6);
	EXPECT_EQ(card.Read8(0x80) & 0x81, 0x81);
	EXPECT_EQ(pc.In8(IrqStatusPort) & 0x20, 0x20);
	EXPECT_EQ(card.Read8(0x8F), 0x40 | 0x20 | 2); // wave (bit 7 clear), voice 2
	EXPECT_EQ(card.Read8(0x8F), 0xFF);
	EXPECT_EQ(pc.In8(IrqStatusPort) & 0x60, 0);
	EXPECT_EQ(card.Read8(0x80) & 0x80, 0);
}

} // namespace
} // namespace gf1_test
