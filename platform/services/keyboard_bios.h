#pragma once

#include "platform/core/clock.h"
#include "platform/core/keyboard.h"
#include "platform/machine.h"

#include <cstdint>
#include <optional>

namespace platform {

// The key that types ASCII character c on a US keyboard: the inverse of the
// keyboard interrupt's translation.
std::optional<KeyStroke> KeyStrokeForCharacter(char c);

// The BIOS keyboard interrupt (09h) and int 16h functions 00h and 01h. The
// interrupt turns make codes into (scan code, character) words in its
// 16-word ring buffer, which holds 15, with the shift state it tracks from
// the Shift codes. Keys without a character are stored as (scan code, 0), as
// function 00h returns them.
class KeyboardBios final : public Keyboard::CodeListener {
public:
	KeyboardBios(Machine& machine, Clock& clock, Keyboard& keyboard);
	KeyboardBios(const KeyboardBios&) = delete;
	KeyboardBios& operator=(const KeyboardBios&) = delete;

	// The interrupt, for each code that reaches port 60h.
	void OnKeyCode(std::uint8_t code) override;
	// Function 01h: whether a word waits (interrupts enabled first, as the
	// BIOS does).
	bool KeyWaiting();
	// Function 00h: the next word (scan << 8 | char), waiting with interrupts
	// enabled until one comes; the caller's interrupt flag is restored. Stops
	// the machine when no more keys can come.
	std::uint16_t ReadKey();

private:
	bool BufferHasKey() const { return head_ != tail_; }
	std::uint16_t PopBuffer();
	void PushBuffer(std::uint16_t word);

	Machine& machine_;
	Clock& clock_;
	Keyboard& keyboard_;
	bool left_shift_ = false;
	bool right_shift_ = false;
	bool extended_ = false; // the last code was the extended prefix
	std::uint16_t buffer_[16] = {};
	int head_ = 0;
	int tail_ = 0;
};

} // namespace platform
