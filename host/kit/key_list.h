#pragma once

#include "platform/core/keyboard.h"
#include "platform/core/time.h"

#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace frontends {

// A key pressed at `at` and released `hold` later, in emulated time.
struct ScriptedKey {
	platform::KeyStroke stroke;
	platform::EmuTime at = 0;
	platform::EmuTime hold = 0;
};

inline constexpr double DefaultHoldSeconds = 0.1;

// The names of keys without a character that scripted input knows.
inline constexpr const char* KeyNames = "esc, enter, space, f1..f10, up, down, left, right, home, end, pgup, pgdn, "
                                        "ins, del";

// The key named by a printable character or by one of KeyNames (the
// keypad's keys, without Num Lock).
std::optional<platform::KeyStroke> KeyStrokeForName(std::string_view name);

// Parses a comma-separated list of KEY@SECONDS or KEY@SECONDS/HOLD, where
// KEY is one printable character (',' and '@' included) or one of
// KeyNames, and the times are non-negative decimal seconds. An empty list has
// no keys. Throws std::invalid_argument saying what is wrong and where.
std::vector<ScriptedKey> ParseKeyList(std::string_view text);
// The same for a setting: the message starts with `what` (as "--keys: ").
std::vector<ScriptedKey> ParseKeyList(std::string_view text, std::string_view what);

// Parses non-negative decimal seconds (as in "2.5"); throws
// std::invalid_argument naming `what` when the text is not one.
double ParseSeconds(std::string_view text, std::string_view what);

// Parses a comma-separated list of non-negative seconds.
std::vector<double> ParseSecondsList(std::string_view text, std::string_view what);

} // namespace frontends
