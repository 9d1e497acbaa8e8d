#pragma once

#include "platform/core/keyboard.h"

#include <cstdint>

namespace frontends {

// A PC keyboard's set-1 make code for a host key; extended keys (the
// cursor block, right Ctrl and Alt, keypad Enter and /) send
// platform::scan::ExtendedPrefix first.
struct Set1Code {
	std::uint8_t code;
	bool extended = false;

	friend bool operator==(const Set1Code&, const Set1Code&) = default;
};

// A host key pressed or released, to the emulated keyboard: its make or
// break code, after the extended prefix where the key has one.
inline void SendKey(platform::Keyboard& keyboard, Set1Code key, bool pressed)
{
	if (key.extended) {
		keyboard.SendCode(platform::scan::ExtendedPrefix);
	}
	keyboard.SendCode(pressed ? key.code : static_cast<std::uint8_t>(key.code | platform::scan::BreakBit));
}

} // namespace frontends
