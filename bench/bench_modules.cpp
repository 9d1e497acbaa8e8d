// qolm_bench_modules DIR: writes the busy modules that bench/compare renders
// beside the show's own, one of 4 and one of 8 channels, each about a
// minute long.
#include "bench/busy_module.h"

#include <cstdio>
#include <filesystem>

int main(int argc, char** argv)
{
	if (argc != 2) {
		std::fputs("usage: qolm_bench_modules DIR\n", stderr);
		return 2;
	}
	const std::filesystem::path dir = argv[1];
	std::error_code error;
	std::filesystem::create_directories(dir, error);
	// Eight order positions of 64 rows at speed 6: 61.44 s.
	constexpr int Orders = 8;
	for (const int channels : {4, 8}) {
		const std::filesystem::path file = dir / ("busy" + std::to_string(channels) + ".mod");
		bench::BusyModule(channels, Orders).Write(file);
		if (!std::filesystem::exists(file)) {
			std::fprintf(stderr, "qolm_bench_modules: cannot write %s\n", file.c_str());
			return 1;
		}
		std::puts(file.c_str());
	}
	return 0;
}
