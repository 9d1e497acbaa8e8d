#include "reveal/picture_reveal.h"

#include "platform/pc.h"
#include "platform/vga/vga_ports.h"
#include "platform/vga/vga_render.h"
#include "reveal/reveal_palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace reveal {
namespace {

using namespace platform::vga;

using Palette = std::array<std::uint8_t, 768>;

constexpr int Width = 320;
constexpr int Height = 400;

// What one formed frame showed: its start address and time, the whole DAC,
// and the picture of the last frame at the start a test asks for.
struct Shown {
	platform::EmuTime time;
	std::uint16_t start;
	Palette dac;
};

struct FrameRecorder : platform::FrameSink {
	explicit FrameRecorder(platform::Pc& machine) : pc(machine) {}
	void OnFrame(const platform::Frame& frame) override
	{
		Shown shown{frame.time, frame.start_address, {}};
		for (int i = 0; i < 256; ++i) {
			std::copy_n(pc.vga().DacEntry(i), 3, shown.dac.begin() + i * 3);
		}
		frames.push_back(shown);
		if (frame.start_address == keep_start) {
			kept = frame;
		}
	}
	platform::Pc& pc;
	std::vector<Shown> frames;
	std::uint16_t keep_start = 0xFFFF;
	std::optional<platform::Frame> kept;
};

// The fixture pictures: no pixel is colour 0, and the top and bottom
// pictures differ in every pixel.
std::uint8_t TopPixel(int x, int y)
{
	return static_cast<std::uint8_t>(1 + (x + 3 * y) % 254);
}
std::uint8_t BottomPixel(int x, int y)
{
	return static_cast<std::uint8_t>(1 + (x + 3 * y + 127) % 254);
}

Palette Step(int k)
{
	Palette palette{};
	for (std::size_t i = 0; i < palette.size(); ++i) {
		palette[i] = static_cast<std::uint8_t>(std::min<int>(k, RevealPalette[i]));
	}
	return palette;
}

class PictureRevealTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		for (int y = 0; y < 200; ++y) {
			for (int x = 0; x < Width; ++x) {
				shared_->RevealTop[static_cast<std::size_t>(y * Width + x)] = TopPixel(x, y);
				shared_->RevealBottom[static_cast<std::size_t>(y * Width + x)] = BottomPixel(x, y);
			}
		}
	}

	// Enters as the title screens leave the display (360x480, black), with
	// every byte of every plane dirty, runs the scene and forms the frame
	// of its last display start.
	void Run()
	{
		display_.SetMode360x480();
		for (std::uint32_t offset = 0; offset < 0x10000; ++offset) {
			pc_.VideoStore8(static_cast<std::uint16_t>(offset), 0xA5);
		}
		pc_.vga().SetFrameSink(&recorder_);
		reveal_.RunPictureReveal();
		display_.WaitRetraceStart();
		pc_.vga().SetFrameSink(nullptr);
	}

	// The frames from the first one scanned at `start` on.
	std::size_t FirstAt(std::uint16_t start) const
	{
		const auto& frames = recorder_.frames;
		return static_cast<std::size_t>(
		    std::find_if(frames.begin(), frames.end(), [start](const Shown& s) { return s.start == start; }) -
		    frames.begin());
	}

	static const std::uint8_t* Pixel(const platform::Frame& frame, int x, int y)
	{
		return &frame.rgb[static_cast<std::size_t>((y * frame.width + x) * 3)];
	}

	static bool ShowsColour(const platform::Frame& frame, int x, int y, std::uint8_t colour)
	{
		const std::uint8_t* rgb = Pixel(frame, x, y);
		for (int c = 0; c < 3; ++c) {
			if (rgb[c] != platform::DacTo8Bit(RevealPalette[static_cast<std::size_t>(colour * 3 + c)])) {
				return false;
			}
		}
		return true;
	}

	platform::Pc pc_;
	display::Display display_{pc_};
	std::unique_ptr<shared::SharedData> shared_ = std::make_unique<shared::SharedData>();
	PictureReveal reveal_{pc_, display_, *shared_};
	FrameRecorder recorder_{pc_};
};

TEST_F(PictureRevealTest, StartAddressesFrameByFrameAt70Hz)
{
	Run();
	const auto& frames = recorder_.frames;
	const std::size_t first = FirstAt(32000);
	ASSERT_LT(first, frames.size());
	std::vector<std::uint16_t> expected(63 + 240, 32000); // ramp and hold
	for (std::uint16_t start = 32080; start <= 33280; start += 80) {
		expected.push_back(start); // lift
	}
	for (int start = 32640; start >= 0; start -= 640) {
		expected.push_back(static_cast<std::uint16_t>(start)); // drop
	}
	ASSERT_EQ(expected.size(), 63u + 240 + 16 + 52);
	std::vector<std::uint16_t> shown;
	for (std::size_t i = first; i < frames.size(); ++i) {
		shown.push_back(frames[i].start);
	}
	EXPECT_EQ(shown, expected);
	const double seconds = platform::ToSeconds(frames.back().time - frames[first].time);
	EXPECT_NEAR(static_cast<double>(frames.size() - 1 - first) / seconds, 70.09, 0.01);
}

TEST_F(PictureRevealTest, RampRaisesEveryComponentOneStepAFrameThenHolds240Frames)
{
	Run();
	const auto& frames = recorder_.frames;
	const std::size_t first = FirstAt(32000);
	ASSERT_GT(first, 0u);
	// The frame before the swap is black; from the swap on frame k shows
	// ramp step k: every component at min(k, its target).
	EXPECT_EQ(frames[first - 1].dac, Step(0));
	for (int k = 1; k <= 63; ++k) {
		ASSERT_EQ(frames[first - 1 + static_cast<std::size_t>(k)].dac, Step(k)) << "step " << k;
	}
	const Shown& step62 = frames[first + 61];
	const Shown& step63 = frames[first + 62];
	EXPECT_EQ(step62.dac[255 * 3], 62);
	EXPECT_EQ(step63.dac[255 * 3], 63);
	EXPECT_EQ(step63.dac[255 * 3 + 1], 63);
	EXPECT_EQ(step63.dac[255 * 3 + 2], 63);
	for (std::size_t i = first - 1; i < frames.size(); ++i) {
		ASSERT_EQ(frames[i].dac[0] | frames[i].dac[1] | frames[i].dac[2], 0) << "frame " << i;
	}
	// Step 64 changes nothing: the 64 frames from black to the full colours
	// are followed by 240 frames of hold, and the colours stay full through
	// the lift and the drop.
	const Palette full = RevealPalette;
	EXPECT_EQ(Step(63), full);
	const std::size_t hold = first + 63;
	for (std::size_t i = first + 62; i < frames.size(); ++i) {
		ASSERT_EQ(frames[i].dac, full) << "frame " << i;
	}
	for (std::size_t i = hold; i < hold + 240; ++i) {
		ASSERT_EQ(frames[i].start, 32000) << "frame " << i;
	}
	EXPECT_EQ(frames[hold + 240].start, 32080);
}

TEST_F(PictureRevealTest, CopyStacksThePicturesRowByRowAcrossThePlanes)
{
	recorder_.keep_start = 32000;
	Run();
	// The copy went to the page that was hidden then, 32000 on.
	for (int y = 0; y < 200; ++y) {
		for (int x = 0; x < Width; ++x) {
			const auto offset = static_cast<std::uint16_t>(32000 + y * 80 + x / 4);
			ASSERT_EQ(pc_.vga().Plane(x % 4, offset), TopPixel(x, y)) << x << "," << y;
			ASSERT_EQ(pc_.vga().Plane(x % 4, static_cast<std::uint16_t>(offset + 200 * 80)), BottomPixel(x, y))
			    << x << "," << 200 + y;
		}
	}
	// On screen: top row y at screen row y, bottom row y at 200 + y.
	ASSERT_TRUE(recorder_.kept);
	const platform::Frame& hold = *recorder_.kept;
	ASSERT_EQ(hold.width, Width);
	ASSERT_EQ(hold.height, Height);
	for (const auto& [x, y] : {std::pair{0, 0}, {1, 0}, {2, 0}, {3, 0}, {317, 1}, {319, 199}, {5, 100}}) {
		EXPECT_TRUE(ShowsColour(hold, x, y, TopPixel(x, y))) << x << "," << y;
		EXPECT_TRUE(ShowsColour(hold, x, 200 + y, BottomPixel(x, y))) << x << "," << 200 + y;
	}
}

TEST_F(PictureRevealTest, RowsBehindThePictureComeInBlackDuringTheLift)
{
	recorder_.keep_start = 33280;
	Run();
	ASSERT_TRUE(recorder_.kept);
	const platform::Frame& lifted = *recorder_.kept;
	// Screen row 383 shows the bottom picture's last row; rows 384 to 399
	// show video rows 400 to 415, which the clear left black.
	for (int x = 0; x < Width; ++x) {
		ASSERT_TRUE(ShowsColour(lifted, x, 383, BottomPixel(x, 199))) << x;
		for (int y = 384; y < Height; ++y) {
			const std::uint8_t* rgb = Pixel(lifted, x, y);
			ASSERT_EQ(rgb[0] | rgb[1] | rgb[2], 0) << x << "," << y;
		}
	}
}

TEST_F(PictureRevealTest, LeavesABlackPageAtZeroWithTheFullColours)
{
	Run();
	EXPECT_EQ(shared_->ShownPage, 32000);
	EXPECT_EQ(shared_->HiddenPage, 0);
	EXPECT_EQ(reveal_.RampCounter, 0);
	EXPECT_TRUE(std::equal(reveal_.WorkingPalette.begin(), reveal_.WorkingPalette.end(), RevealPalette.begin()));
	for (int i = 0; i < 256; ++i) {
		ASSERT_TRUE(std::equal(pc_.vga().DacEntry(i), pc_.vga().DacEntry(i) + 3, RevealPalette.begin() + i * 3)) << i;
	}
	EXPECT_EQ(display_.ReadCrtc(platform::vga::CrtcStartAddressHigh), 0);
	EXPECT_EQ(display_.ReadCrtc(platform::vga::CrtcStartAddressLow), 0);
	EXPECT_EQ(display_.ReadCrtc(platform::vga::CrtcMaximumScanLine) & 0x1F, 0);
	const platform::Frame& last = pc_.vga().LastFrame();
	EXPECT_EQ(last.start_address, 0);
	EXPECT_EQ(last.width, Width);
	EXPECT_EQ(last.height, Height);
	EXPECT_TRUE(std::all_of(last.rgb.begin(), last.rgb.end(), [](std::uint8_t c) { return c == 0; }));
}

TEST(PictureRevealBlank, ZeroPicturesShowBlackForTheUsualLength)
{
	platform::Pc pc;
	display::Display display(pc);
	auto shared = std::make_unique<shared::SharedData>();
	PictureReveal reveal(pc, display, *shared);
	struct BlackFrames : platform::FrameSink {
		int frames = 0;
		int lit = 0;
		void OnFrame(const platform::Frame& frame) override
		{
			++frames;
			lit += std::any_of(frame.rgb.begin(), frame.rgb.end(), [](std::uint8_t c) { return c != 0; }) ? 1 : 0;
		}
	} sink;
	display.SetMode360x480();
	pc.vga().SetFrameSink(&sink);
	const platform::EmuTime start = pc.Now();
	reveal.RunPictureReveal();
	pc.vga().SetFrameSink(nullptr);
	EXPECT_EQ(sink.lit, 0);
	// Four frames of mode set, clear and copy, 303 of ramp and hold, 16 of
	// lift and 51 of drop; the drop's last frame forms after the return.
	EXPECT_EQ(sink.frames, 4 + 303 + 16 + 51);
	EXPECT_NEAR(platform::ToSeconds(pc.Now() - start), 374 / 70.09, 0.02);
}

} // namespace
} // namespace reveal
