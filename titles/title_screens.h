#pragma once

#include "display/display.h"
#include "platform/machine.h"
#include "shared/shared_data.h"

#include <array>
#include <cstdint>

namespace titles {

// Title font layout: 78 glyph records of 475 bytes, each 25 rows of 18
// pixel bytes (grey levels 0..14) followed by 25 unused bytes.
inline constexpr int GlyphCount = 78;
inline constexpr int GlyphRecordBytes = 475;
inline constexpr int GlyphWidth = 18;
inline constexpr int GlyphHeight = 25;
inline constexpr std::uint8_t SpaceGlyph = 63;

// The opening and closing title screens: a mapped title text block drawn in
// large glyphs on the 360x480 page, screen by screen, each faded in from
// black over the 16 grey DAC entries, held and faded out again.
class TitleScreens {
public:
	TitleScreens(platform::Machine& pc, display::Display& display, shared::SharedData& shared)
	    : pc_(pc), display_(display), shared_(shared)
	{
	}

	// Text blocks and font (title_text_mapping.cpp).
	void MapTitleText(std::uint8_t* block);
	void LoadTitleFont();

	// Drawing on the title page (title_renderer.cpp).
	void PutPixel360(std::uint8_t colour);
	void DrawTitleGlyph(std::uint8_t glyph);
	void DrawTitleLine(const std::uint8_t* line);
	const std::uint8_t* DrawTitleScreen(const std::uint8_t* screen);
	void RunTitleScreens(const std::uint8_t* block);
	void HoldScreen();

	// Grey levels and fades (grey_fades.cpp).
	void BuildGreyTable();
	void FadeIn();
	void FadeOut();

	// Drawing position in pixels; every line and screen sets it before use.
	std::uint16_t CursorX = 0;
	std::uint16_t CursorY = 0;
	// 15 grey levels 3 x i, then a level that stays 0 (DAC entry 15).
	std::array<std::uint8_t, 16> GreyTable{};
	static constexpr std::uint8_t FadeSteps = 60;
	// The hold, in units of 65,536 microseconds.
	static constexpr std::uint16_t HoldTime = 30;

private:
	void FadeStep(std::uint8_t step);

	platform::Machine& pc_;
	display::Display& display_;
	shared::SharedData& shared_;
};

} // namespace titles
