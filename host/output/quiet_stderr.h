#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace host {

// Standard error goes to /dev/null while this lives: around the calls that
// start host libraries which print their own diagnostics (the sound
// system's, the display's), so that the program's one line in its own
// words is what the user reads.
class QuietStderr {
public:
	QuietStderr()
	{
		std::fflush(stderr);
		saved_ = dup(STDERR_FILENO);
		const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
		if (saved_ >= 0 && null >= 0) {
			dup2(null, STDERR_FILENO);
		}
		if (null >= 0) {
			close(null);
		}
	}
	~QuietStderr()
	{
		std::fflush(stderr);
		if (saved_ >= 0) {
			dup2(saved_, STDERR_FILENO);
			close(saved_);
		}
	}
	QuietStderr(const QuietStderr&) = delete;
	QuietStderr& operator=(const QuietStderr&) = delete;

private:
	int saved_ = -1;
};

} // namespace host
