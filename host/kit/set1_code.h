#pragma once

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

} // namespace frontends
