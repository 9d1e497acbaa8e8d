// libFuzzer entry for the module loader and player: any file loads (or
// fails with its code) and plays without a fault.
#include "tests/fuzz/module_player.h"

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
	static const std::filesystem::path folder = [] {
		const auto path = std::filesystem::temp_directory_path() / ("qolm-module-fuzz-" + std::to_string(::getpid()));
		std::filesystem::create_directories(path);
		return path;
	}();
	fuzz::PlayModuleBytes(data, size, folder);
	return 0;
}
