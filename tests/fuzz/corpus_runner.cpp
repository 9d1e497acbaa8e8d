// Runs a fuzz target's entry on inputs without a fuzzing engine, as the
// suite does with each target's corpus: every file named, and every file in
// each folder named, in name order. Options (as libFuzzer's -runs=0) are
// ignored, so one command line serves both builds.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv)
{
	namespace fs = std::filesystem;
	std::vector<fs::path> inputs;
	for (int i = 1; i < argc; ++i) {
		const fs::path arg = argv[i];
		if (argv[i][0] == '-') {
			continue;
		}
		if (fs::is_directory(arg)) {
			for (const auto& entry : fs::directory_iterator(arg)) {
				if (entry.is_regular_file()) {
					inputs.push_back(entry.path());
				}
			}
		} else if (fs::is_regular_file(arg)) {
			inputs.push_back(arg);
		} else {
			std::fprintf(stderr, "%s: no input %s\n", argv[0], argv[i]);
			return 1;
		}
	}
	std::sort(inputs.begin(), inputs.end());
	for (const fs::path& input : inputs) {
		std::ifstream in(input, std::ios::binary);
		const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
		std::printf("%s (%zu bytes)\n", input.filename().c_str(), bytes.size());
		std::fflush(stdout);
		LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
	}
	std::printf("%zu inputs ran\n", inputs.size());
	return inputs.empty() ? 1 : 0;
}
