#include "leaflet/curtain.h"

#include "tests/leaflet/leaflet_fixture.h"
#include "tests/support/port_recorder.h"

#include <array>

namespace leaflet::test {
namespace {

using Rgb = std::array<std::uint8_t, 3>;

constexpr std::uint8_t PageColour = 7;
constexpr std::uint8_t OutsideMark = 0x33;
constexpr Rgb Yellow = {255, 255, 0};
constexpr Rgb Magenta = {255, 0, 255};
constexpr Rgb Black = {0, 0, 0};

class CurtainTest : public LeafletFixture {
protected:
	CurtainTest()
	{
		display_.SetUnchained400();
		const display::DacEntry colours[] = {{0, 0, 0, 0}, {PageColour, 63, 63, 0}, {255, 63, 0, 63}};
		display_.LoadDacEntries(colours);
		// The page in one colour, every byte behind it marked.
		display_.SetMapMask(0x0F);
		for (std::uint32_t offset = 0; offset < 0x10000; ++offset) {
			pc_.VideoStore8(static_cast<std::uint16_t>(offset), offset < 32000 ? PageColour : OutsideMark);
		}
	}

	static Rgb RowColour(const platform::Frame& frame, int row)
	{
		const std::size_t first = static_cast<std::size_t>(row) * frame.width * 3;
		const Rgb colour = {frame.rgb[first], frame.rgb[first + 1], frame.rgb[first + 2]};
		for (int x = 1; x < frame.width; ++x) {
			const std::size_t at = first + static_cast<std::size_t>(x) * 3;
			if (Rgb{frame.rgb[at], frame.rgb[at + 1], frame.rgb[at + 2]} != colour) {
				return {1, 2, 3}; // not one colour
			}
		}
		return colour;
	}
};

TEST_F(CurtainTest, OpensFromTheMiddleIn102FramesAndLeavesTheWholePageBlack)
{
	std::vector<platform::Frame> frames;
	FrameHook hook;
	hook.on_frame = [&frames](const platform::Frame& frame) { frames.push_back(frame); };
	pc_.vga().SetFrameSink(&hook);
	Curtain curtain(pc_, display_, *shared_);
	platform::PortRecorder ports(pc_);
	curtain.CurtainClose();

	// All four planes once, then only the frame waits.
	const std::vector<platform::PortAccess> vga = ports.To(0x3C0, 0x3DF);
	ASSERT_EQ(vga.size(), 1 + 2 * 102u);
	EXPECT_EQ(platform::Traffic({vga[0]}).front(), platform::Write(0x3C4, 0x0F02, 16));
	for (std::size_t i = 1; i < vga.size(); ++i) {
		EXPECT_EQ(vga[i].op, platform::PortOp::Poll) << i;
		EXPECT_EQ(vga[i].port, 0x3DA) << i;
	}

	ASSERT_EQ(frames.size(), 102u);
	// First frame: the lower band covers the upper band's bright row 200.
	const platform::Frame& first = frames.front();
	ASSERT_EQ(first.height, 400);
	for (int row = 0; row < 400; ++row) {
		const Rgb expected = row == 200 || row == 201 ? Black : row == 202 ? Magenta : Yellow;
		ASSERT_EQ(RowColour(first, row), expected) << "row " << row;
	}
	// Frame f: bright rows at 200 - 2f and 202 + 2f, black between them.
	const platform::Frame& middle = frames[50];
	for (int row = 0; row < 400; ++row) {
		const Rgb expected = row == 100 || row == 302 ? Magenta : row > 100 && row < 302 ? Black : Yellow;
		ASSERT_EQ(RowColour(middle, row), expected) << "row " << row;
	}
	for (int row = 0; row < 400; ++row) {
		ASSERT_EQ(RowColour(frames.back(), row), Black) << "row " << row;
	}
	// In memory: the page black, the lower band's last rows below it, the
	// upper band's last bright row at the window's top end; nothing else
	// behind the page touched.
	for (std::uint32_t offset = 0; offset < 0x10000; ++offset) {
		std::uint8_t expected = OutsideMark;
		if (offset < 32320 || offset >= 65456) {
			expected = 0;
		} else if (offset < 32400 || offset >= 65376) {
			expected = 0xFF;
		}
		for (int plane = 0; plane < 4; ++plane) {
			ASSERT_EQ(pc_.vga().Plane(plane, static_cast<std::uint16_t>(offset)), expected)
			    << "plane " << plane << " offset " << offset;
		}
	}
}

} // namespace
} // namespace leaflet::test
