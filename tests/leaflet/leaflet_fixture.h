#pragma once

#include "display/display.h"
#include "leaflet/text_format.h"
#include "platform/pc.h"
#include "shared/shared_data.h"
#include "tests/support/test_pc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace leaflet::test {

inline constexpr int FontWidth = 640;
inline constexpr int FontRows = 11;

// A leaflet text from pages of lines: each line padded to 40 characters
// and ended by LineEnd, a page's last line by PageMark; TextEnd behind the
// last page unless `with_end` is false.
inline std::vector<std::uint8_t> MakeText(std::initializer_list<std::initializer_list<std::string_view>> pages,
                                          bool with_end = true)
{
	std::vector<std::uint8_t> text;
	for (const auto& page : pages) {
		std::size_t line_number = 0;
		for (std::string_view line : page) {
			std::string padded(line);
			padded.resize(40, ' ');
			text.insert(text.end(), padded.begin(), padded.end());
			text.push_back(++line_number == page.size() ? PageMark : LineEnd);
		}
	}
	if (with_end) {
		text.push_back(TextEnd);
	}
	return text;
}

// A font image in which every glyph from '!' on lights image pixels 0 and
// 1 of its first row, so that it shows as the single screen pixel at its
// cell's top left.
inline std::vector<std::uint8_t> DotFont()
{
	std::vector<std::uint8_t> font(FontWidth * FontRows, 0);
	for (int code = '!'; code <= 111; ++code) {
		font[(code - 32) * 8] = 1;
		font[(code - 32) * 8 + 1] = 1;
	}
	return font;
}

// A PC in the state the scenes before the reader leave: BIOS mode 13h
// made unchained 320x200, display start 0, the scene's colours white, and
// the reader's background page at offset 0. The window starts all zero.
class LeafletFixture : public ::testing::Test {
protected:
	LeafletFixture()
	{
		pc_.BiosSetMode(0x13);
		display_.SetUnchained200();
		display_.ClearPlanes();
		display_.SetDisplayStart(0);
		for (std::uint8_t index = 0; index < 16; ++index) {
			const display::DacEntry white{index, 63, 63, 63};
			display_.LoadDacEntries({&white, 1});
		}
		shared_->HiddenPage = 0;
		// Mid-display after a frame, as a scene's frame loop leaves it.
		display_.WaitRetraceEnd();
	}

	// Screen pixel (x, y) of the unchained 320-wide page at offset 0.
	std::uint8_t Pixel(int x, int y) { return pc_.vga().Plane(x % 4, static_cast<std::uint16_t>(y * 80 + x / 4)); }

	platform::Pc pc_{test_support::TestPcConfig()};
	display::Display display_{pc_};
	std::unique_ptr<shared::SharedData> shared_ = std::make_unique<shared::SharedData>();
};

// Calls a function at the start of each vertical retrace, when the frame
// just scanned is formed.
struct FrameHook : platform::FrameSink {
	std::function<void(const platform::Frame&)> on_frame;
	void OnFrame(const platform::Frame& frame) override { on_frame(frame); }
};

} // namespace leaflet::test
