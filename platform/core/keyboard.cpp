#include "platform/core/keyboard.h"

#include <algorithm>
#include <array>

namespace platform {
namespace {

// US layout: the character of each set-1 make code without and with Shift,
// as the BIOS keyboard interrupt translates it (0: no character).
struct KeyCharacters {
	char normal;
	char shifted;
};

constexpr std::array<KeyCharacters, 0x3A> kLayout = {{
    {0, 0},     {0x1B, 0x1B}, {'1', '!'}, {'2', '@'}, {'3', '#'},  {'4', '$'},   {'5', '%'},   {'6', '^'},  {'7', '&'},
    {'8', '*'}, {'9', '('},   {'0', ')'}, {'-', '_'}, {'=', '+'},  {0x08, 0x08}, {0x09, 0x09}, {'q', 'Q'},  {'w', 'W'},
    {'e', 'E'}, {'r', 'R'},   {'t', 'T'}, {'y', 'Y'}, {'u', 'U'},  {'i', 'I'},   {'o', 'O'},   {'p', 'P'},  {'[', '{'},
    {']', '}'}, {0x0D, 0x0D}, {0, 0},     {'a', 'A'}, {'s', 'S'},  {'d', 'D'},   {'f', 'F'},   {'g', 'G'},  {'h', 'H'},
    {'j', 'J'}, {'k', 'K'},   {'l', 'L'}, {';', ':'}, {'\'', '"'}, {'`', '~'},   {0, 0},       {'\\', '|'}, {'z', 'Z'},
    {'x', 'X'}, {'c', 'C'},   {'v', 'V'}, {'b', 'B'}, {'n', 'N'},  {'m', 'M'},   {',', '<'},   {'.', '>'},  {'/', '?'},
    {0, 0},     {'*', '*'},   {0, 0},     {' ', ' '},
}};

} // namespace

std::optional<KeyStroke> KeyStrokeForCharacter(char c)
{
	for (std::size_t code = 1; code < kLayout.size(); ++code) {
		if (c != 0 && kLayout[code].normal == c) {
			return KeyStroke{static_cast<std::uint8_t>(code), false};
		}
	}
	for (std::size_t code = 1; code < kLayout.size(); ++code) {
		if (c != 0 && kLayout[code].shifted == c) {
			return KeyStroke{static_cast<std::uint8_t>(code), true};
		}
	}
	return std::nullopt;
}

std::optional<KeyStroke> KeyStrokeForName(std::string_view name)
{
	if (name == "esc") {
		return KeyStroke{scan::kEscape, false};
	}
	if (name == "enter") {
		return KeyStroke{scan::kEnter, false};
	}
	if (name == "space") {
		return KeyStroke{scan::kSpace, false};
	}
	if (name.size() == 1 && name[0] > 0x20 && name[0] < 0x7F) {
		return KeyStrokeForCharacter(name[0]);
	}
	return std::nullopt;
}

std::uint8_t Keyboard::In8(std::uint16_t)
{
	return data_port_;
}

void Keyboard::SendCode(std::uint8_t code)
{
	data_port_ = code;
	const bool is_break = (code & scan::kBreakBit) != 0;
	const auto key = static_cast<std::uint8_t>(code & ~scan::kBreakBit);
	if (key == scan::kLeftShift) {
		left_shift_ = !is_break;
		return;
	}
	if (key == scan::kRightShift) {
		right_shift_ = !is_break;
		return;
	}
	if (is_break || key >= kLayout.size()) {
		return;
	}
	const KeyCharacters& characters = kLayout[key];
	const char c = (left_shift_ || right_shift_) ? characters.shifted : characters.normal;
	if (c == 0 && characters.normal == 0) {
		return; // a modifier or a key without a character
	}
	PushBuffer(static_cast<std::uint16_t>((key << 8) | static_cast<std::uint8_t>(c)));
}

void Keyboard::ScheduleKey(EmuTime at, EmuTime hold, KeyStroke key)
{
	auto add = [this](EmuTime t, std::uint8_t code) {
		auto it = std::upper_bound(scheduled_.begin(), scheduled_.end(), t,
		                           [](EmuTime value, const ScheduledCode& c) { return value < c.at; });
		scheduled_.insert(it, ScheduledCode{t, code});
	};
	if (key.shifted) {
		add(at, scan::kLeftShift);
	}
	add(at, key.scan_code);
	add(at + hold, static_cast<std::uint8_t>(key.scan_code | scan::kBreakBit));
	if (key.shifted) {
		add(at + hold, scan::kLeftShift | scan::kBreakBit);
	}
}

std::uint16_t Keyboard::PopBuffer()
{
	const std::uint16_t word = buffer_[head_];
	head_ = (head_ + 1) % 16;
	return word;
}

void Keyboard::PushBuffer(std::uint16_t word)
{
	const int next = (tail_ + 1) % 16;
	if (next == head_) {
		return; // buffer full: the BIOS beeps and drops the key
	}
	buffer_[tail_] = word;
	tail_ = next;
}

EmuTime Keyboard::NextEventTime() const
{
	return scheduled_.empty() ? kNever : scheduled_.front().at;
}

void Keyboard::RunEvent(EmuTime)
{
	const std::uint8_t code = scheduled_.front().code;
	scheduled_.pop_front();
	SendCode(code);
}

} // namespace platform
