#include "platform/services/keyboard_bios.h"

#include <array>
#include <utility>

namespace platform {
namespace {

// US layout: the character of each set-1 make code without and with Shift,
// as the BIOS keyboard interrupt translates it (0: no character).
struct KeyCharacters {
	char normal;
	char shifted;
};

constexpr std::array<KeyCharacters, 0x3A> Layout = {{
    {0, 0},     {0x1B, 0x1B}, {'1', '!'}, {'2', '@'}, {'3', '#'},  {'4', '$'},   {'5', '%'},   {'6', '^'},  {'7', '&'},
    {'8', '*'}, {'9', '('},   {'0', ')'}, {'-', '_'}, {'=', '+'},  {0x08, 0x08}, {0x09, 0x09}, {'q', 'Q'},  {'w', 'W'},
    {'e', 'E'}, {'r', 'R'},   {'t', 'T'}, {'y', 'Y'}, {'u', 'U'},  {'i', 'I'},   {'o', 'O'},   {'p', 'P'},  {'[', '{'},
    {']', '}'}, {0x0D, 0x0D}, {0, 0},     {'a', 'A'}, {'s', 'S'},  {'d', 'D'},   {'f', 'F'},   {'g', 'G'},  {'h', 'H'},
    {'j', 'J'}, {'k', 'K'},   {'l', 'L'}, {';', ':'}, {'\'', '"'}, {'`', '~'},   {0, 0},       {'\\', '|'}, {'z', 'Z'},
    {'x', 'X'}, {'c', 'C'},   {'v', 'V'}, {'b', 'B'}, {'n', 'N'},  {'m', 'M'},   {',', '<'},   {'.', '>'},  {'/', '?'},
    {0, 0},     {'*', '*'},   {0, 0},     {' ', ' '},
}};

// Keys 3Bh..53h, the function keys and the keypad: the words the BIOS
// stores without and with Shift (0: none). Keys without a character are
// (scan code, 0); with Shift the keypad types its digits and F1..F10 report
// scan codes 54h..5Dh. The lock keys, and the keypad 5 without Shift, store
// nothing.
struct FunctionOrKeypadKey {
	std::uint16_t normal;
	std::uint16_t shifted;
};

constexpr std::uint8_t FirstFunctionOrKeypadKey = 0x3B;
constexpr std::array<FunctionOrKeypadKey, 0x19> FunctionAndKeypad = {{
    {0x3B00, 0x5400}, {0x3C00, 0x5500}, {0x3D00, 0x5600}, {0x3E00, 0x5700}, {0x3F00, 0x5800}, // F1..F5
    {0x4000, 0x5900}, {0x4100, 0x5A00}, {0x4200, 0x5B00}, {0x4300, 0x5C00}, {0x4400, 0x5D00}, // F6..F10
    {0, 0},           {0, 0},                                                                 // Num, Scroll Lock
    {0x4700, 0x4737}, {0x4800, 0x4838}, {0x4900, 0x4939}, {0x4A2D, 0x4A2D},                   // 7 8 9 -
    {0x4B00, 0x4B34}, {0, 0x4C35},      {0x4D00, 0x4D36}, {0x4E2B, 0x4E2B},                   // 4 5 6 +
    {0x4F00, 0x4F31}, {0x5000, 0x5032}, {0x5100, 0x5133}, {0x5200, 0x5230}, {0x5300, 0x532E}, // 1 2 3 0 .
}};

} // namespace

std::optional<KeyStroke> KeyStrokeForCharacter(char c)
{
	for (std::size_t code = 1; code < Layout.size(); ++code) {
		if (c != 0 && Layout[code].normal == c) {
			return KeyStroke{static_cast<std::uint8_t>(code), false};
		}
	}
	for (std::size_t code = 1; code < Layout.size(); ++code) {
		if (c != 0 && Layout[code].shifted == c) {
			return KeyStroke{static_cast<std::uint8_t>(code), true};
		}
	}
	return std::nullopt;
}

KeyboardBios::KeyboardBios(Machine& machine, Clock& clock, Keyboard& keyboard)
    : machine_(machine), clock_(clock), keyboard_(keyboard)
{
	keyboard_.SetCodeListener(this);
}

void KeyboardBios::OnKeyCode(std::uint8_t code)
{
	if (code == scan::ExtendedPrefix) {
		extended_ = true;
		return;
	}
	const bool extended = std::exchange(extended_, false);
	const bool is_break = (code & scan::BreakBit) != 0;
	const auto key = static_cast<std::uint8_t>(code & ~scan::BreakBit);
	if (key == scan::LeftShift || key == scan::RightShift) {
		// The shifts the keyboard sends around a grey key change nothing.
		if (!extended) {
			(key == scan::LeftShift ? left_shift_ : right_shift_) = !is_break;
		}
		return;
	}
	if (is_break) {
		return;
	}
	const bool shift = left_shift_ || right_shift_;
	if (key >= FirstFunctionOrKeypadKey && key < FirstFunctionOrKeypadKey + FunctionAndKeypad.size()) {
		const FunctionOrKeypadKey& words = FunctionAndKeypad[key - FirstFunctionOrKeypadKey];
		// The grey keys beside the keypad type no digits, whatever the shift.
		const std::uint16_t word = extended ? static_cast<std::uint16_t>(key << 8)
		                           : shift  ? words.shifted
		                                    : words.normal;
		if (word != 0) {
			PushBuffer(word);
		}
		return;
	}
	if (key >= Layout.size()) {
		return;
	}
	const KeyCharacters& characters = Layout[key];
	const char c = shift ? characters.shifted : characters.normal;
	if (c == 0) {
		return; // Ctrl, Alt, Caps Lock
	}
	PushBuffer(static_cast<std::uint16_t>((key << 8) | static_cast<std::uint8_t>(c)));
}

bool KeyboardBios::KeyWaiting()
{
	machine_.EnableInterrupts();
	return BufferHasKey();
}

std::uint16_t KeyboardBios::ReadKey()
{
	const bool caller_flag = machine_.InterruptsEnabled();
	machine_.EnableInterrupts();
	while (!BufferHasKey()) {
		if (!keyboard_.MoreInputPossible()) {
			throw MachineStop("the program waits for a key, and no more keys will come");
		}
		clock_.AdvanceTo(clock_.NextEventTime());
	}
	const std::uint16_t word = PopBuffer();
	if (!caller_flag) {
		machine_.DisableInterrupts();
	}
	return word;
}

std::uint16_t KeyboardBios::PopBuffer()
{
	const std::uint16_t word = buffer_[head_];
	head_ = (head_ + 1) % 16;
	return word;
}

void KeyboardBios::PushBuffer(std::uint16_t word)
{
	const int next = (tail_ + 1) % 16;
	if (next == head_) {
		return; // buffer full: the BIOS beeps and drops the key
	}
	buffer_[tail_] = word;
	tail_ = next;
}

} // namespace platform
