#include "driver/show.h"
#include "platform/pc.h"
#include "platform/vga/vga_render.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>

namespace leaflet {
namespace {

// The reader in the whole show, started from the state the picture reveal
// and the object scene really leave: its background must stand line-doubled
// on the page at offset 0 that it shows, in its own colours.
TEST(LeafletInTheShow, ShowsTheBackgroundOnThePageTheRevealLeft)
{
	platform::Pc pc(platform::PcConfig{.current_directory = QOLM_DATA_DIR});
	driver::Show show(pc);
	pc.keyboard().ScheduleKey(0, platform::FromSeconds(0.1), *platform::KeyStrokeForCharacter('n'));

	struct Capture : platform::FrameSink {
		platform::Pc* pc = nullptr;
		int last_height = 0;
		int switches_to_400 = 0; // the reveal's after its mode set, then the reader's
		std::uint64_t reader_start = 0;
		std::optional<platform::Frame> frame;
		std::array<std::array<std::uint8_t, 3>, 256> dac{};
		void OnFrame(const platform::Frame& f) override
		{
			if (f.height == 400 && last_height == 200 && ++switches_to_400 == 2) {
				reader_start = f.number;
			}
			last_height = f.height;
			if (reader_start != 0 && f.number == reader_start + 100) {
				frame = f;
				for (int i = 0; i < 256; ++i) {
					std::copy_n(pc->vga().DacEntry(i), 3, dac[static_cast<std::size_t>(i)].begin());
				}
				throw platform::MachineStop("page under way");
			}
		}
	} capture;
	capture.pc = &pc;
	pc.vga().SetFrameSink(&capture);
	try {
		show.Run();
	} catch (const platform::MachineStop&) {
	}
	ASSERT_TRUE(capture.frame.has_value());
	const platform::Frame& frame = *capture.frame;
	EXPECT_EQ(show.shared().HiddenPage, 0);
	EXPECT_EQ(frame.width, 320);
	EXPECT_EQ(frame.start_address, 0);
	// The bottom ten screen rows never hold text (30 lines of 13 rows).
	const auto& background = show.shared().LeafletBackground;
	for (int y = 390; y < 400; ++y) {
		for (int x = 0; x < 320; ++x) {
			const auto& entry = capture.dac[background[static_cast<std::size_t>(y / 2 * 320 + x)]];
			const std::size_t at = (static_cast<std::size_t>(y) * 320 + x) * 3;
			for (int c = 0; c < 3; ++c) {
				ASSERT_EQ(frame.rgb[at + c], platform::DacTo8Bit(entry[c])) << x << ", " << y;
			}
		}
	}
	// The grey ramp is in: the text's resting colour, and the black of entry 31.
	EXPECT_EQ(capture.dac[2], (std::array<std::uint8_t, 3>{35, 35, 35}));
	EXPECT_EQ(capture.dac[31], (std::array<std::uint8_t, 3>{0, 0, 0}));
}

} // namespace
} // namespace leaflet
