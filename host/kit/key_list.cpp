/*
 * Turns the text of scripted-input settings into keys and times. ParseKeyList walks its text entry
 * by entry: KeyStrokeForName gives the keystroke, ParseSeconds reads the press time and the hold,
 * and both are converted to emulated time. ParseSecondsList puts the same number reader behind a
 * plain comma split. Bad input found here leaves through Fail as std::invalid_argument, and the
 * overload that takes a setting's name catches it to put that name in front.
 */
#include "host/kit/key_list.h"

#include "platform/services/keyboard_bios.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace frontends {
namespace {

// Longer than the emulated clock would ever need for a show, short of its range.
constexpr double MaxSeconds = 1e6;

// Named keys without a character.
struct NamedKey {
	std::string_view name;
	std::uint8_t scan_code;
};

constexpr NamedKey NamedKeys[] = {
    {"esc", platform::scan::Escape},
    {"enter", platform::scan::Enter},
    {"space", platform::scan::Space},
    {"f1", 0x3B},
    {"f2", 0x3C},
    {"f3", 0x3D},
    {"f4", 0x3E},
    {"f5", 0x3F},
    {"f6", 0x40},
    {"f7", 0x41},
    {"f8", 0x42},
    {"f9", 0x43},
    {"f10", 0x44},
    {"home", 0x47},
    {"up", 0x48},
    {"pgup", 0x49},
    {"left", 0x4B},
    {"right", 0x4D},
    {"end", 0x4F},
    {"down", 0x50},
    {"pgdn", 0x51},
    {"ins", 0x52},
    {"del", 0x53},
};

[[noreturn]] void Fail(std::string message)
{
	throw std::invalid_argument(std::move(message));
}

} // namespace

std::optional<platform::KeyStroke> KeyStrokeForName(std::string_view name)
{
	// Names match exactly and by case: "F1" is neither in the table nor a single character, so it
	// gives nothing.
	for (const NamedKey& key : NamedKeys) {
		if (name == key.name) {
			return platform::KeyStroke{key.scan_code, false};
		}
	}
	// The range is 0x21 to 0x7E, so a blank is refused here and has to be written as "space".
	if (name.size() == 1 && name[0] > 0x20 && name[0] < 0x7F) {
		return platform::KeyStrokeForCharacter(name[0]);
	}
	return std::nullopt;
}

double ParseSeconds(std::string_view text, std::string_view what)
{
	// Digits with at most one point, read with strtod in the C locale that
	// the programs keep: every standard library has it, and the web build's
	// has no floating-point from_chars.
	const bool digits_only = text.find_first_not_of("0123456789.") == std::string_view::npos;
	const bool one_point = std::count(text.begin(), text.end(), '.') <= 1;
	const bool has_digit = text.find_first_of("0123456789") != std::string_view::npos;
	// The -1 marks malformed text and falls into the check below, so one message serves every
	// refusal. Empty text and a lone "." have no digit and end there too.
	const double value = digits_only && one_point && has_digit ? std::strtod(std::string(text).c_str(), nullptr) : -1;
	// A very long run of digits makes strtod return infinity, which is refused along with values
	// over MaxSeconds.
	if (value < 0 || !std::isfinite(value) || value > MaxSeconds) {
		Fail(std::string(what) + " \"" + std::string(text) + "\" is not a number of seconds (such as 2.5)");
	}
	return value;
}

std::vector<double> ParseSecondsList(std::string_view text, std::string_view what)
{
	std::vector<double> values;
	std::size_t start = 0;
	for (;;) {
		const std::size_t comma = text.find(',', start);
		// After the last comma the length is npos - start, which still reaches the end of the
		// text. An empty item, as in "1,,2", throws in ParseSeconds.
		values.push_back(ParseSeconds(text.substr(start, comma - start), what));
		if (comma == std::string_view::npos) {
			return values;
		}
		start = comma + 1;
	}
}

std::vector<ScriptedKey> ParseKeyList(std::string_view text)
{
	std::vector<ScriptedKey> keys;
	std::size_t pos = 0;
	while (pos < text.size()) {
		const std::string_view rest = text.substr(pos);
		// The key: a name followed by '@', else one character (which may
		// itself be ',' or '@').
		std::string_view name = rest.substr(0, 1);
		// Searching from 1 lets a leading '@' be the key: in "@@2" the separator is at 1 and the
		// name stays one character. In "a,up@2" the word would be "a,up", whose comma shows that
		// the '@' belongs to a later entry, so the name stays "a" and is refused below.
		if (const std::size_t at = rest.find('@', 1); at != std::string_view::npos && at > 1) {
			if (const std::string_view word = rest.substr(0, at); word.find(',') == std::string_view::npos) {
				name = word;
			}
		}
		// The size is tested first, which keeps the index inside the text when it ends right after
		// the key.
		if (rest.size() <= name.size() || rest[name.size()] != '@') {
			Fail("key " + std::to_string(keys.size() + 1) + " \"" + std::string(rest.substr(0, rest.find(','))) +
			     "\" is not KEY@SECONDS or KEY@SECONDS/HOLD");
		}
		const std::optional<platform::KeyStroke> stroke = KeyStrokeForName(name);
		if (!stroke) {
			Fail("key " + std::to_string(keys.size() + 1) + " \"" + std::string(name) +
			     "\" is not a printable character or a key name (" + KeyNames + ")");
		}
		pos += name.size() + 1;
		std::size_t end = text.find(',', pos);
		if (end == std::string_view::npos) {
			end = text.size();
		}
		const std::string_view times = text.substr(pos, end - pos);
		const std::size_t slash = times.find('/');
		ScriptedKey key;
		key.stroke = *stroke;
		key.at = platform::FromSeconds(ParseSeconds(times.substr(0, slash), "key time"));
		double hold = DefaultHoldSeconds;
		if (slash != std::string_view::npos) {
			hold = ParseSeconds(times.substr(slash + 1), "key hold");
			// ParseSeconds accepts 0, so a hold of zero has to be refused separately.
			if (hold <= 0) {
				Fail("key hold \"" + std::string(times.substr(slash + 1)) + "\" must be more than 0 seconds");
			}
		}
		key.hold = platform::FromSeconds(hold);
		keys.push_back(key);
		pos = end;
		if (pos < text.size()) {
			++pos; // the comma
			// The loop condition alone would take "a@1," as a complete list.
			if (pos == text.size()) {
				Fail("the key list ends with a comma");
			}
		}
	}
	return keys;
}

std::vector<ScriptedKey> ParseKeyList(std::string_view text, std::string_view what)
{
	try {
		return ParseKeyList(text);
	} catch (const std::invalid_argument& error) {
		throw std::invalid_argument(std::string(what) + ": " + error.what());
	}
}

} // namespace frontends
