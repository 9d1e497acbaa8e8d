// libFuzzer entry for the data files: any five files (described relative to
// the show's own, see show_data.h) run the whole show, with or without
// sound, to its exit with code 0, or to the time limit.
#include "tests/fuzz/show_data.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
	static const fuzz::DataFiles own = fuzz::ReadDataFiles(QOLM_DATA_DIR);
	static const std::filesystem::path folder =
	    std::filesystem::temp_directory_path() / ("qolm-show-fuzz-" + std::to_string(::getpid()));
	const fuzz::ShowDataInput input = fuzz::DecodeShowDataInput(data, size, own);
	fuzz::WriteDataFiles(input.files, folder);
	const fuzz::ShowRun run = fuzz::RunShowHeadless(folder, {.sound = input.sound});
	if (!(run.exited && run.exit_code == 0)) {
		std::abort();
	}
	return 0;
}
