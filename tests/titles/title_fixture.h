#pragma once

#include "display/display.h"
#include "platform/pc.h"
#include "shared/shared_data.h"
#include "titles/title_screens.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace titles {

using Rgb = std::array<std::uint8_t, 3>;

// What a frame showed: when it was formed, its size, the 16 DAC entries the
// title screens use, and the picture's two top-left pixels.
struct ShownFrame {
	platform::EmuTime time;
	std::uint64_t number;
	int width;
	std::array<Rgb, 16> dac;
	std::array<Rgb, 2> pixels;
};

// Records what every frame showed.

struct FrameRecorder : platform::FrameSink {
	platform::Vga* vga = nullptr;
	std::vector<ShownFrame> frames;
	void OnFrame(const platform::Frame& frame) override
	{
		ShownFrame shown{frame.time, frame.number, frame.width, {}, {}};
		for (int i = 0; i < 16; ++i) {
			const std::uint8_t* entry = vga->DacEntry(i);
			shown.dac[i] = {entry[0], entry[1], entry[2]};
		}
		for (int c = 0; c < 6; ++c) {
			shown.pixels[c / 3][c % 3] = frame.rgb[c];
		}
		frames.push_back(shown);
	}
};

// A fresh PC with the title screens over shared data on the heap, so that
// a read past the font reaches memory the sanitizer guards.
class TitleTest : public ::testing::Test {
protected:
	// Fills every glyph record with a pattern of its own, grey levels 1..14
	// (no pixel is 0, so every written pixel shows), and the 25 unread
	// bytes behind each glyph with 0xEE.
	void FillFixtureFont()
	{
		for (int glyph = 0; glyph < GlyphCount; ++glyph) {
			for (int byte = 0; byte < GlyphRecordBytes; ++byte) {
				shared_->TitleFont[glyph * GlyphRecordBytes + byte] =
				    byte < GlyphWidth * GlyphHeight ? FixturePixel(glyph, byte) : 0xEE;
			}
		}
	}

	static std::uint8_t FixturePixel(int glyph, int byte)
	{
		return static_cast<std::uint8_t>(1 + (glyph * 5 + byte) % 14);
	}

	// The title page's pixel (x, y): plane x mod 4, byte y * 90 + x / 4.
	std::uint8_t Pixel(int x, int y) { return pc_.vga().Plane(x % 4, static_cast<std::uint16_t>(y * 90 + x / 4)); }

	platform::Pc pc_;
	display::Display display_{pc_};
	std::unique_ptr<shared::SharedData> shared_ = std::make_unique<shared::SharedData>();
	TitleScreens titles_{pc_, display_, *shared_};
};

} // namespace titles
