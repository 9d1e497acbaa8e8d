/*
 * Passes printed text on to a stdio stream and ends its last line if left open.
 */
#include "host/output/terminal_copy.h"

namespace host {

TerminalCopy::TerminalCopy(platform::Pc& pc, std::FILE* out) : pc_(pc), out_(out)
{
	pc_.SetObserver(this);
}

TerminalCopy::~TerminalCopy()
{
	EndLine();
	pc_.SetObserver(nullptr);
}

void TerminalCopy::OnPrintedLines(platform::EmuTime, std::string_view text)
{
	if (text.empty()) {
		return;
	}
	std::fwrite(text.data(), 1, text.size(), out_);
	// Flushed each time, so a prompt without a newline shows at once.
	std::fflush(out_);
	line_open_ = text.back() != '\n';
}

void TerminalCopy::EndLine()
{
	if (line_open_) {
		std::fputc('\n', out_);
		std::fflush(out_);
		line_open_ = false;
	}
}

} // namespace host
