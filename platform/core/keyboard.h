#pragma once

#include "platform/core/io_device.h"
#include "platform/core/keyboard_ports.h"
#include "platform/core/port_bus.h"

#include <cstdint>
#include <deque>

namespace platform {

// A key as a person presses it: its scan code, and whether Shift is held.
struct KeyStroke {
	std::uint8_t scan_code = 0;
	bool shifted = false;
};

// The keyboard controller's data port (60h). Each make or break code reaches
// the port when it is sent, and goes to the code listener: the BIOS keyboard
// interrupt (services/keyboard_bios.h).
class Keyboard : public IoDevice, public TimedDevice {
public:
	// Sees each code as it reaches the data port.
	class CodeListener {
	public:
		virtual void OnKeyCode(std::uint8_t code) = 0;

	protected:
		~CodeListener() = default;
	};

	void ClaimPorts(PortBus& bus) { bus.Claim(keyboard::DataPort, 1, this); }
	void SetCodeListener(CodeListener* listener) { code_listener_ = listener; }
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

	EmuTime NextEventTime() const override { return next_code_at_; }
	const EmuTime* NextEventTimeField() const override { return &next_code_at_; }
	void RunEvent(EmuTime at) override;

private:
	struct ScheduledCode {
		EmuTime at;
		std::uint8_t code;
	};

	std::uint8_t data_port_ = 0;
	bool live_ = false;
	std::deque<ScheduledCode> scheduled_;
	EmuTime next_code_at_ = Never; // the first scheduled code's instant
	CodeListener* code_listener_ = nullptr;
};

} // namespace platform
