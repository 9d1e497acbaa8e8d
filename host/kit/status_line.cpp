/*
 * Draws a progress line over itself on standard error and words a run's closing summary. Draw
 * notes when it drew, Due uses that to limit the rate, and Clear erases a line only if one is
 * there.
 */
#include "host/kit/status_line.h"

#include <unistd.h>

#include <cstdio>

namespace frontends {

StatusLine::StatusLine() : shown_(isatty(STDERR_FILENO) != 0) {}

bool StatusLine::Due() const
{
	return shown_ && (!drawn_ || std::chrono::steady_clock::now() - last_ >= Interval);
}

void StatusLine::Draw(const std::string& text)
{
	if (!shown_) {
		return;
	}
	// The erase to the line's end keeps a shorter text from leaving the tail of a longer one.
	std::fprintf(stderr, "\r%s\033[K", text.c_str());
	std::fflush(stderr);
	last_ = std::chrono::steady_clock::now();
	drawn_ = true;
}

void StatusLine::Clear()
{
	if (drawn_) {
		std::fputs("\r\033[K", stderr);
		std::fflush(stderr);
		drawn_ = false;
	}
}

std::string ClosingLine(const std::vector<std::string>& written, const char* what, double emulated, double host)
{
	std::string line = written.empty() ? "wrote nothing" : "wrote ";
	for (std::size_t i = 0; i < written.size(); ++i) {
		line += (i == 0 ? "" : ", ") + written[i];
	}
	char speed[128];
	// 180 emulated seconds in 12 host seconds print as 15.0x; a host time of 0 prints 0.0x instead
	// of dividing by it.
	std::snprintf(speed, sizeof speed, ": %.1f s of %s in %.1f s (%.1fx real time)", emulated, what, host,
	              host > 0 ? emulated / host : 0.0);
	return line + speed;
}

} // namespace frontends
