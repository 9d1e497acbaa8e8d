// libFuzzer entry: build with -DQOLM_FUZZ=ON and clang.
#include "tests/fuzz/hardware_program.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
	if (fuzz::RunHardwareProgram(data, size).malformed_frames != 0) {
		std::abort();
	}
	return 0;
}
