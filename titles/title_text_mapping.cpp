#include "titles/title_screens.h"

#include "shared/data_file_names.h"

namespace titles {
namespace {

// The glyph number of one character byte; the rows are tried in order and
// the first that matches decides.
std::uint8_t GlyphNumber(std::uint8_t character)
{
	switch (character) {
	case ' ':
		return SpaceGlyph;
	case '@':
		return 62;
	case '-':
		return 65;
	case '/':
		return 66;
	case '\\':
		return 67;
	case '(':
		return 68;
	case ')':
		return 69;
	case '\'':
		return 70;
	case '"':
		return 71;
	case '.':
		return 72;
	case ':':
		return 73;
	case '!':
		return 74;
	case '?':
		return 75;
	case '&':
		return 76;
	case ',':
		return 77;
	default:
		break;
	}
	if (character <= 0x39) { // digits give 52..61
		return static_cast<std::uint8_t>(character + 4);
	}
	if (character <= 0x5A) { // capitals give 0..25; ; < = > wrap to 250..253
		return static_cast<std::uint8_t>(character - 0x41);
	}
	if (character <= 0x7A) { // small letters give 26..51
		return static_cast<std::uint8_t>(character - 0x47);
	}
	return SpaceGlyph;
}

} // namespace

void TitleScreens::MapTitleText(std::uint8_t* block)
{
	std::uint8_t* at = block;
	while (std::uint8_t count = *at++) {
		while (--count != 0) {
			const std::uint8_t length = *at++;
			for (std::uint8_t i = 0; i < length; ++i, ++at) {
				*at = GlyphNumber(*at);
			}
		}
	}
}

void TitleScreens::LoadTitleFont()
{
	const std::uint16_t handle = pc_.DosOpen(shared::TitleFontFileName, 0).ax;
	pc_.DosRead(handle, shared_.TitleFont.data(), shared::TitleFontBytes);
	pc_.DosClose(handle);
}

} // namespace titles
