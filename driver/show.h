#pragma once

#include "platform/pc.h"

namespace driver {

// The show: one program run on the given PC. Run() ends the program through
// DOS terminate, which leaves it by throwing platform::ProgramExit.
class Show {
public:
	explicit Show(platform::Pc& pc);
	~Show();
	[[noreturn]] void Run();
};

} // namespace driver
