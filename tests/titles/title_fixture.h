#pragma once

#include "display/display.h"
#include "platform/pc.h"
#include "shared/shared_data.h"
#include "titles/title_screens.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace titles {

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
