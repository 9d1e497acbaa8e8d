#include "titles/title_screens.h"

namespace titles {
namespace {

// The title page: 360 x 480 pixels, 90 bytes a row in each plane.
constexpr std::uint16_t PageWidth = 360;
constexpr std::uint16_t PageHeight = 480;
constexpr std::uint16_t PagePitch = 90;
constexpr std::uint16_t GlyphPitch = 20; // glyphs 18 wide, 2 apart
constexpr std::uint16_t LinePitch = 30;  // glyphs 25 high, 5 apart

} // namespace

void TitleScreens::PutPixel360(std::uint8_t colour)
{
	// Lines and screens too big for the page are drawn clipped: a position
	// left of or above the page has wrapped to a large value.
	if (CursorX >= PageWidth || CursorY >= PageHeight) {
		return;
	}
	display_.SetMapMask(static_cast<std::uint8_t>(1 << (CursorX % 4)));
	pc_.VideoStore8(static_cast<std::uint16_t>(CursorY * PagePitch + CursorX / 4), colour);
}

void TitleScreens::DrawTitleGlyph(std::uint8_t glyph)
{
	// The font has no records from 78 on (the mapping gives 250..253 for
	// ; < = >): those draw as the space.
	if (glyph >= GlyphCount) {
		glyph = SpaceGlyph;
	}
	const std::uint8_t* pixel = shared_.TitleFont.data() + glyph * GlyphRecordBytes;
	for (int row = 0; row < GlyphHeight; ++row) {
		for (int column = 0; column < GlyphWidth; ++column) {
			PutPixel360(*pixel++);
			++CursorX;
		}
		++CursorY;
		CursorX = static_cast<std::uint16_t>(CursorX - GlyphWidth);
	}
	CursorY = static_cast<std::uint16_t>(CursorY - GlyphHeight);
}

void TitleScreens::DrawTitleLine(const std::uint8_t* line)
{
	const std::uint8_t length = *line++;
	CursorX = static_cast<std::uint16_t>(PageWidth / 2 - GlyphPitch / 2 * length);
	for (std::uint8_t i = 0; i < length; ++i) {
		DrawTitleGlyph(line[i]);
		CursorX = static_cast<std::uint16_t>(CursorX + GlyphPitch);
	}
}

const std::uint8_t* TitleScreens::DrawTitleScreen(const std::uint8_t* screen)
{
	const std::uint8_t count = *screen++;
	CursorY = static_cast<std::uint16_t>(PageHeight / 2 - LinePitch / 2 * count);
	for (std::uint8_t line = 1; line < count; ++line) {
		DrawTitleLine(screen);
		CursorY = static_cast<std::uint16_t>(CursorY + LinePitch);
		screen += 1 + *screen;
	}
	return screen;
}

void TitleScreens::RunTitleScreens(const std::uint8_t* block)
{
	const std::uint8_t* screen = block;
	while (*screen != 0) {
		FadeOut();
		display_.ClearPlanes();
		screen = DrawTitleScreen(screen);
		FadeIn();
		HoldScreen();
	}
}

void TitleScreens::HoldScreen()
{
	pc_.BiosWait(static_cast<std::uint32_t>(HoldTime) * 65536);
}

} // namespace titles
