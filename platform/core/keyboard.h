#pragma once

#include "platform/core/io_device.h"
#include "platform/core/keyboard_ports.h"
#include "platform/core/port_bus.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>

namespace platform {

// Set-1 scan codes of the keys the front ends name.
namespace scan {
inline constexpr std::uint8_t Escape = 0x01;
inline constexpr std::uint8_t Enter = 0x1C;
inline constexpr std::uint8_t LeftShift = 0x2A;
inline constexpr std::uint8_t RightShift = 0x36;
inline constexpr std::uint8_t Space = 0x39;
inline constexpr std::uint8_t BreakBit = 0x80;
// Sent before the codes of the grey keys that share a code with the keypad.
inline constexpr std::uint8_t ExtendedPrefix = 0xE0;
} // namespace scan

// A key as a person presses it: its scan code, and whether Shift is held.
struct KeyStroke {
	std::uint8_t scan_code = 0;
	bool shifted = false;
};

// The key that types ASCII character c on a US keyboard.
std::optional<KeyStroke> KeyStrokeForCharacter(char c);
// The key named by a printable character or by "esc", "enter", "space",
// "f1".."f10", "up", "down", "left", "right", "home", "end", "pgup", "pgdn",
// "ins", "del" (the keypad's keys, without Num Lock).
std::optional<KeyStroke> KeyStrokeForName(std::string_view name);

// The keyboard controller's data port (60h) and the BIOS keyboard buffer.
// Each make or break code reaches port 60h when it is sent; the BIOS
// keyboard interrupt then turns make codes into (scan code, character)
// words in its 16-word ring buffer, which holds 15, with the shift state it
// tracks from the Shift codes. Keys without a character are stored as
// (scan code, 0), as int 16h function 00h returns them.
class Keyboard : public IoDevice, public TimedDevice {
public:
	void ClaimPorts(PortBus& bus) { bus.Claim(keyboard::DataPort, 1, this); }
	std::uint8_t In8(std::uint16_t port) override;
	void Out8(std::uint16_t, std::uint8_t) override {}

	// A code sent by the keyboard now (a live front end).
	void SendCode(std::uint8_t code);
	// A key pressed at `at` and released `hold` later, codes scheduled in time
	// (a scripted front end). Shifted keys send Shift around them.
	void ScheduleKey(EmuTime at, EmuTime hold, KeyStroke key);
	// True while more input can come: scheduled codes remain, or a person is
	// at a live keyboard.
	bool MoreInputPossible() const { return live_ || !scheduled_.empty(); }
	void SetLive(bool live) { live_ = live; }

	// BIOS buffer: whether a word waits, the next word (scan << 8 | char).
	bool BufferHasKey() const { return head_ != tail_; }
	std::uint16_t PeekBuffer() const { return buffer_[head_]; }
	std::uint16_t PopBuffer();

	EmuTime NextEventTime() const override;
	void RunEvent(EmuTime at) override;

private:
	struct ScheduledCode {
		EmuTime at;
		std::uint8_t code;
	};

	void PushBuffer(std::uint16_t word);

	std::uint8_t data_port_ = 0;
	bool left_shift_ = false;
	bool right_shift_ = false;
	bool live_ = false;
	bool extended_ = false; // the last code was the extended prefix
	std::deque<ScheduledCode> scheduled_;
	std::uint16_t buffer_[16] = {};
	int head_ = 0;
	int tail_ = 0;
};

} // namespace platform
