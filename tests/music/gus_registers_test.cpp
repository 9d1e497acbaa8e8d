#include "music/gus_registers.h"

#include "platform/pc.h"

#include <gtest/gtest.h>

namespace music {
namespace {

TEST(GusAddressForm, BothWays)
{
	struct Case {
		std::uint32_t address;
		std::uint16_t high;
		std::uint16_t low;
	};
	const Case cases[] = {
	    {0x00000, 0x0000, 0x0000}, {0x0007F, 0x0000, 0xFE00}, {0x00080, 0x0001, 0x0000},
	    {0x12345, 0x0246, 0x8A00}, {0xFFFFF, 0x1FFF, 0xFE00},
	};
	for (const Case& c : cases) {
		const GusAddressWords words = GusAddressForm(c.address);
		EXPECT_EQ(words.high, c.high) << std::hex << c.address;
		EXPECT_EQ(words.low, c.low) << std::hex << c.address;
		// Read back, the player keeps the address modulo 65536.
		EXPECT_EQ(GusAddressFromForm(words.high, words.low), c.address & 0xFFFF) << std::hex << c.address;
	}
}

TEST(GusPorts, RegisterOperationsReachTheCard)
{
	platform::Pc pc;
	GusPorts gus(pc);
	gus.Write8(gus::Reset, 1);
	gus.GusDelay();

	// A byte poked into DRAM lands at its address.
	gus.PokeDram(0x12345, 0x5A);
	EXPECT_EQ(pc.gf1().dram().Read(0x12345), 0x5A);

	// A stopped voice keeps the location it is given, read back in the
	// player's form.
	gus.SelectVoice(3);
	gus.Write8(gus::VoiceControl, 3);
	gus.WriteAddress(gus::CurrentLocationHigh, gus::CurrentLocationLow, 0x2ABCD);
	EXPECT_EQ(gus.ReadCurrentLocation(), 0xABCD);
	gus.Write8(gus::PanPosition, 12);
	EXPECT_EQ(gus.Read8(0x8C), 12);
	gus.Write16(gus::FrequencyControl, 276);
	EXPECT_EQ(gus.Read16(0x81), 276);
}

} // namespace
} // namespace music
