#include "titles/title_screens.h"
#include "titles/title_texts.h"

#include "display/display.h"
#include "platform/pc.h"
#include "shared/shared_data.h"
#include "tests/support/ocr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace titles {
namespace {

// The 360 x 480 page fills the 4:3 screen, so its pixels are 16:9 (wide:
// tall); it is read at the leaflet's size, 1600 x 1200, softened as a
// monitor's spot softens it.
constexpr int ReadWidth = 1600;
constexpr int ReadHeight = 1200;
constexpr int Margin = 48;
constexpr double BlurSigma = 1.5;

struct HeldScreen {
	const char* name;
	bool closing;
	int index; // from 0, in its block
};

void PrintTo(const HeldScreen& screen, std::ostream* out)
{
	*out << screen.name;
}

// The screen record `index` of a title text block, mapped or not.
const std::uint8_t* ScreenAt(const std::uint8_t* block, int index)
{
	const std::uint8_t* at = block;
	for (int screen = 0; screen < index; ++screen) {
		for (std::uint8_t count = *at++; --count != 0;) {
			at += 1 + *at;
		}
	}
	return at;
}

// The lines of one screen of a title text block, as the block holds them.
std::vector<std::string> ScreenLines(const std::uint8_t* block, int index)
{
	const std::uint8_t* at = ScreenAt(block, index);
	std::vector<std::string> lines;
	for (std::uint8_t count = *at++; --count != 0; at += 1 + *at) {
		lines.emplace_back(at + 1, at + 1 + *at);
	}
	return lines;
}

bool HasLetterOrDigit(const std::string& word)
{
	return std::any_of(word.begin(), word.end(),
	                   [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// The words of each line of a text, lines without a word left out. A run of
// marks standing alone joins the word before it: on the fixed pitch a mark
// stands a cell from its neighbours, so "crew :" and ": )" are spacing, not
// misread characters.
std::vector<std::vector<std::string>> LineWords(const std::string& text)
{
	std::vector<std::vector<std::string>> lines;
	std::istringstream in(text);
	for (std::string line; std::getline(in, line);) {
		std::istringstream fields(line);
		std::vector<std::string> words;
		for (std::string word; fields >> word;) {
			if (!words.empty() && !HasLetterOrDigit(word)) {
				words.back() += word;
			} else {
				words.push_back(word);
			}
		}
		if (!words.empty()) {
			lines.push_back(words);
		}
	}
	return lines;
}

struct LastFrame : platform::FrameSink {
	platform::Frame frame;
	void OnFrame(const platform::Frame& shown) override { frame = shown; }
};

// One held title screen as the show draws it, with the real font and text,
// faded in to its full greys, read back from the frame the PC shows.
class TitleOcrTest : public ::testing::TestWithParam<HeldScreen> {
protected:
	// The frame of the screen at its full greys.
	const platform::Frame& ShowScreen(const std::uint8_t* text, std::size_t size, int index)
	{
		std::vector<std::uint8_t> block(text, text + size);
		titles_.MapTitleText(block.data());
		const std::uint8_t* screen = ScreenAt(block.data(), index);
		display_.SetMode360x480();
		titles_.LoadTitleFont();
		titles_.BuildGreyTable();
		pc_.vga().SetFrameSink(&shown_);
		display_.ClearPlanes();
		titles_.DrawTitleScreen(screen);
		titles_.FadeIn();
		display_.WaitRetraceStart();
		return shown_.frame;
	}

	platform::Pc pc_{platform::PcConfig{.current_directory = QOLM_DATA_DIR}};
	display::Display display_{pc_};
	std::unique_ptr<shared::SharedData> shared_ = std::make_unique<shared::SharedData>();
	TitleScreens titles_{pc_, display_, *shared_};
	LastFrame shown_;
};

TEST_P(TitleOcrTest, ReadsBackAsWritten)
{
	if (!test_support::HaveTesseract()) {
		GTEST_SKIP() << test_support::NoTesseract;
	}
	const HeldScreen held = GetParam();
	const std::uint8_t* text = held.closing ? ClosingText.data() : OpeningText.data();
	const std::size_t size = held.closing ? ClosingText.size() : OpeningText.size();
	const platform::Frame& frame = ShowScreen(text, size, held.index);
	ASSERT_EQ(frame.width, 360);
	ASSERT_EQ(frame.height, 480);

	test_support::InkPicture page(frame.width, frame.height);
	for (int y = 0; y < frame.height; ++y) {
		for (int x = 0; x < frame.width; ++x) {
			page.at(x, y) = frame.rgb[static_cast<std::size_t>((y * frame.width + x) * 3)] / 255.0;
		}
	}
	test_support::InkPicture picture = test_support::Resize(page, ReadWidth, ReadHeight);
	test_support::Blur(picture, BlurSigma);
	const std::string read = test_support::ReadBack(test_support::WithMargin(picture, Margin), held.name, "--psm 6");

	std::string written;
	for (const std::string& line : ScreenLines(text, held.index)) {
		written += line + '\n';
	}
	std::printf("%s read back as:\n%s", held.name, read.c_str());
	EXPECT_EQ(LineWords(read), LineWords(written)) << held.name << " read back as:\n" << read;
}

std::string ScreenName(const ::testing::TestParamInfo<HeldScreen>& screen)
{
	return screen.param.name;
}

INSTANTIATE_TEST_SUITE_P(HeldScreens, TitleOcrTest,
                         ::testing::Values(HeldScreen{"Opening1", false, 0}, HeldScreen{"Opening2", false, 1},
                                           HeldScreen{"Opening3", false, 2}, HeldScreen{"Closing1", true, 0},
                                           HeldScreen{"Closing2", true, 1}, HeldScreen{"Closing3", true, 2},
                                           HeldScreen{"Closing4", true, 3}, HeldScreen{"Closing5", true, 4},
                                           HeldScreen{"Closing6", true, 5}, HeldScreen{"Closing7", true, 6},
                                           HeldScreen{"Closing8", true, 7}),
                         ScreenName);

} // namespace
} // namespace titles
