#pragma once

// A fresh emulated PC for a test, in one line:
//   platform::Pc pc(test_support::TestPcConfig());
// An access to a port no device claims stops it (MachineStop), so a
// mistyped port fails the test at once.

#include "platform/pc.h"

namespace test_support {

inline platform::PcConfig TestPcConfig(platform::PcConfig config = {})
{
	config.stop_on_unclaimed_port = true;
	return config;
}

} // namespace test_support
