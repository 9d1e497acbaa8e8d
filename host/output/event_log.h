/*
 * Listens to the machine and writes a line to a stream for each event it is told of, stamped with
 * emulated time. The overrides only choose the event's name and members; they all go through
 * Write, so the lines share one form and come in the order of the calls.
 */
#pragma once

#include "platform/core/machine_observer.h"

#include <ostream>
#include <string>

namespace host {

// The machine's BIOS and DOS events as JSON lines:
//   {"t":1.000000000,"event":"mode","mode":19}
//   {"t":..,"event":"print","text":"..."}
//   {"t":..,"event":"open","name":"...","opened":true}
//   {"t":..,"event":"key","scan":21,"char":121}
//   {"t":..,"event":"timer","divisor":11932}
//   {"t":..,"event":"vector","number":8}
//   {"t":..,"event":"exit","code":0}
class EventLog : public platform::MachineObserver {
public:
	explicit EventLog(std::ostream& out) : out_(out) {}

	void OnModeSet(platform::EmuTime t, std::uint8_t mode) override;
	void OnPrint(platform::EmuTime t, std::string_view text) override;
	void OnOpen(platform::EmuTime t, std::string_view dos_name, bool opened) override;
	void OnKeyRead(platform::EmuTime t, std::uint8_t scan_code, std::uint8_t character) override;
	void OnTimerDivisor(platform::EmuTime t, std::uint32_t divisor) override;
	void OnVectorChange(platform::EmuTime t, std::uint8_t vector) override;
	void OnExit(platform::EmuTime t, int code) override;

private:
	void Write(platform::EmuTime t, const char* event, const std::string& fields);

	// Held by reference: the stream must outlive the log.
	std::ostream& out_;
};

} // namespace host
