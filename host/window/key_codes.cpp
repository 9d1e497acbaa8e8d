/*
 * Translates SDL's physical key positions into the set 1 scan codes of a PC keyboard, for the
 * window's input to send to the emulated keyboard. Runs of keys that SDL numbers consecutively are
 * computed or looked up first, and a switch takes the rest one by one. Scancodes name positions,
 * not characters, so the host's keyboard layout does not affect the result. Nothing is stored
 * between calls, so a press and its release give the same code.
 */
#include "host/window/key_codes.h"

namespace frontends {

std::optional<Set1Code> Set1CodeForScancode(SDL_Scancode s)
{
	// Letters by their position on the keyboard's rows.
	static constexpr std::uint8_t Letters[26] = {
	    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, // a-m
	    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, // n-z
	};
	// SDL numbers letters alphabetically while set 1 numbers them along the rows, hence the table:
	// Q is entry 16 and gives 0x10.
	if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) {
		return Set1Code{Letters[s - SDL_SCANCODE_A]};
	}
	// SDL places 0 after 9, as the keyboard does, so one range covers the row: 1 gives 0x02 and 0
	// gives 0x0B.
	if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_0) {
		return Set1Code{static_cast<std::uint8_t>(0x02 + (s - SDL_SCANCODE_1))};
	}
	// Stops at F10 (0x44), because 0x45 and 0x46 belong to Num Lock and Scroll Lock; F11 and F12
	// have their own cases.
	if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F10) {
		return Set1Code{static_cast<std::uint8_t>(0x3B + (s - SDL_SCANCODE_F1))};
	}
	switch (s) {
	case SDL_SCANCODE_ESCAPE:
		return Set1Code{0x01};
	case SDL_SCANCODE_MINUS:
		return Set1Code{0x0C};
	case SDL_SCANCODE_EQUALS:
		return Set1Code{0x0D};
	case SDL_SCANCODE_BACKSPACE:
		return Set1Code{0x0E};
	case SDL_SCANCODE_TAB:
		return Set1Code{0x0F};
	case SDL_SCANCODE_LEFTBRACKET:
		return Set1Code{0x1A};
	case SDL_SCANCODE_RIGHTBRACKET:
		return Set1Code{0x1B};
	case SDL_SCANCODE_RETURN:
		return Set1Code{0x1C};
	case SDL_SCANCODE_LCTRL:
		return Set1Code{0x1D};
	case SDL_SCANCODE_SEMICOLON:
		return Set1Code{0x27};
	case SDL_SCANCODE_APOSTROPHE:
		return Set1Code{0x28};
	case SDL_SCANCODE_GRAVE:
		return Set1Code{0x29};
	case SDL_SCANCODE_LSHIFT:
		return Set1Code{0x2A};
	case SDL_SCANCODE_BACKSLASH:
		return Set1Code{0x2B};
	case SDL_SCANCODE_NONUSBACKSLASH:
		return Set1Code{0x56};
	case SDL_SCANCODE_COMMA:
		return Set1Code{0x33};
	case SDL_SCANCODE_PERIOD:
		return Set1Code{0x34};
	case SDL_SCANCODE_SLASH:
		return Set1Code{0x35};
	case SDL_SCANCODE_RSHIFT:
		return Set1Code{0x36};
	case SDL_SCANCODE_KP_MULTIPLY:
		return Set1Code{0x37};
	case SDL_SCANCODE_LALT:
		return Set1Code{0x38};
	case SDL_SCANCODE_SPACE:
		return Set1Code{0x39};
	case SDL_SCANCODE_CAPSLOCK:
		return Set1Code{0x3A};
	case SDL_SCANCODE_NUMLOCKCLEAR:
		return Set1Code{0x45};
	case SDL_SCANCODE_SCROLLLOCK:
		return Set1Code{0x46};
	// Keypad codes run row by row from the top, with minus and plus in between, unlike SDL's
	// order.
	case SDL_SCANCODE_KP_7:
		return Set1Code{0x47};
	case SDL_SCANCODE_KP_8:
		return Set1Code{0x48};
	case SDL_SCANCODE_KP_9:
		return Set1Code{0x49};
	case SDL_SCANCODE_KP_MINUS:
		return Set1Code{0x4A};
	case SDL_SCANCODE_KP_4:
		return Set1Code{0x4B};
	case SDL_SCANCODE_KP_5:
		return Set1Code{0x4C};
	case SDL_SCANCODE_KP_6:
		return Set1Code{0x4D};
	case SDL_SCANCODE_KP_PLUS:
		return Set1Code{0x4E};
	case SDL_SCANCODE_KP_1:
		return Set1Code{0x4F};
	case SDL_SCANCODE_KP_2:
		return Set1Code{0x50};
	case SDL_SCANCODE_KP_3:
		return Set1Code{0x51};
	case SDL_SCANCODE_KP_0:
		return Set1Code{0x52};
	case SDL_SCANCODE_KP_PERIOD:
		return Set1Code{0x53};
	case SDL_SCANCODE_F11:
		return Set1Code{0x57};
	case SDL_SCANCODE_F12:
		return Set1Code{0x58};
	// From here on, true marks the keys that set 1 tells apart by an E0 prefix: keypad Enter
	// shares 0x1C with Return, and Home shares 0x47 with keypad 7.
	case SDL_SCANCODE_KP_ENTER:
		return Set1Code{0x1C, true};
	case SDL_SCANCODE_RCTRL:
		return Set1Code{0x1D, true};
	case SDL_SCANCODE_KP_DIVIDE:
		return Set1Code{0x35, true};
	case SDL_SCANCODE_RALT:
		return Set1Code{0x38, true};
	case SDL_SCANCODE_HOME:
		return Set1Code{0x47, true};
	case SDL_SCANCODE_UP:
		return Set1Code{0x48, true};
	case SDL_SCANCODE_PAGEUP:
		return Set1Code{0x49, true};
	case SDL_SCANCODE_LEFT:
		return Set1Code{0x4B, true};
	case SDL_SCANCODE_RIGHT:
		return Set1Code{0x4D, true};
	case SDL_SCANCODE_END:
		return Set1Code{0x4F, true};
	case SDL_SCANCODE_DOWN:
		return Set1Code{0x50, true};
	case SDL_SCANCODE_PAGEDOWN:
		return Set1Code{0x51, true};
	case SDL_SCANCODE_INSERT:
		return Set1Code{0x52, true};
	case SDL_SCANCODE_DELETE:
		return Set1Code{0x53, true};
	// TakeKey sends nothing for a key without a code.
	default:
		return std::nullopt;
	}
}

} // namespace frontends
