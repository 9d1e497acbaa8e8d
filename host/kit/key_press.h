#pragma once

#include "host/kit/set1_code.h"
#include "platform/core/keyboard.h"

namespace frontends {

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
