#pragma once

#include <SDL_scancode.h>

#include <cstdint>
#include <optional>

namespace frontends {

// A PC keyboard's set-1 make code for a host key; extended keys (the
// cursor block, right Ctrl and Alt, keypad Enter and /) send E0h first.
struct Set1Code {
	std::uint8_t code;
	bool extended = false;
};

std::optional<Set1Code> Set1CodeForScancode(SDL_Scancode scancode);

} // namespace frontends
