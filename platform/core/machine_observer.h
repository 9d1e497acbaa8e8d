#pragma once

#include "platform/core/time.h"

#include <cstdint>
#include <string_view>

namespace platform {

// What the machine tells about the program's use of BIOS and DOS, for the
// event log and for tests. Texts are UTF-8.
class MachineObserver {
public:
	virtual ~MachineObserver() = default;
	virtual void OnModeSet(EmuTime, std::uint8_t /*mode*/) {}
	virtual void OnPrint(EmuTime, std::string_view /*text*/) {}
	// The same text with a line break wherever the screen wrapped it: what
	// a terminal's copy of the screen shows.
	virtual void OnPrintedLines(EmuTime, std::string_view /*text*/) {}
	virtual void OnOpen(EmuTime, std::string_view /*dos_name*/, bool /*opened*/) {}
	virtual void OnKeyRead(EmuTime, std::uint8_t /*scan_code*/, std::uint8_t /*character*/) {}
	virtual void OnTimerDivisor(EmuTime, std::uint32_t /*divisor*/) {}
	virtual void OnVectorChange(EmuTime, std::uint8_t /*vector*/) {}
	virtual void OnExit(EmuTime, int /*code*/) {}
};

} // namespace platform
