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

} // namespace frontends
