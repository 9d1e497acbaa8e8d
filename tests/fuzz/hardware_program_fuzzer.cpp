// libFuzzer entry: build with -DQOLM_FUZZ=ON and clang.
#include "tests/fuzz/hardware_program.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
	fuzz::RunHardwareProgram(data, size);
	return 0;
}
