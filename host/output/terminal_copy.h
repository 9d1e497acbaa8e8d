#pragma once

#include "platform/core/machine_observer.h"
#include "platform/pc.h"

#include <cstdio>
#include <string_view>

namespace host {

// The terminal's copy of what the program prints through DOS: the text as
// UTF-8, broken into lines where the screen wraps them. A mode set clears
// the screen and the program's exit ends it, so both end a line the copy
// left open, as does the end of the copy (a run stopped mid-prompt).
// Installs itself as the PC's observer for its lifetime.
class TerminalCopy : public platform::MachineObserver {
public:
	explicit TerminalCopy(platform::Pc& pc, std::FILE* out = stdout);
	~TerminalCopy() override;
	TerminalCopy(const TerminalCopy&) = delete;
	TerminalCopy& operator=(const TerminalCopy&) = delete;

	void OnPrintedLines(platform::EmuTime, std::string_view text) override;
	void OnModeSet(platform::EmuTime, std::uint8_t) override { EndLine(); }
	void OnExit(platform::EmuTime, int) override { EndLine(); }

private:
	void EndLine();

	platform::Pc& pc_;
	std::FILE* out_;
	bool line_open_ = false; // the copy ends mid-line
};

} // namespace host
