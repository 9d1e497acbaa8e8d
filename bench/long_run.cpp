// The whole show headless many times in one process (default 100): each run
// must give the same frames and sound, and the process's memory must stay
// flat. Prints one line a run (its hashes, host seconds and resident memory)
// and a summary; exits 1 when a run differs from the first.
//   qolm_bench_long_run [RUNS [DATA_FOLDER]]   (default: 100, the tree's data)

#include "tests/fuzz/show_data.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>

namespace {

constexpr std::uint64_t Prime = 0x100000001B3ull;

std::uint64_t Mix(std::uint64_t hash, std::uint64_t value)
{
	for (int i = 0; i < 8; ++i) {
		hash = (hash ^ ((value >> (8 * i)) & 0xFF)) * Prime;
	}
	return hash;
}

// FNV-1a 64 over each frame's number, time and picture hash, and over the
// sound's samples.
struct RunHashes : platform::FrameSink, platform::AudioSink {
	void OnFrame(const platform::Frame& frame) override
	{
		if (frame.picture != picture) {
			picture = frame.picture;
			// A fast hash: the runs are compared within the process.
			const std::string_view pixels(reinterpret_cast<const char*>(frame.rgb.data()), frame.rgb.size());
			picture_hash = std::hash<std::string_view>{}(pixels);
		}
		frames = Mix(Mix(Mix(frames, frame.number), static_cast<std::uint64_t>(frame.time)), picture_hash);
		++frame_count;
	}
	void OnAudio(const std::int16_t* stereo, std::size_t count, double) override
	{
		for (std::size_t i = 0; i < count * 2; ++i) {
			const auto sample = static_cast<std::uint16_t>(stereo[i]);
			sound = (((sound ^ (sample & 0xFF)) * Prime) ^ (sample >> 8)) * Prime;
		}
		sound_frames += count;
	}

	std::uint64_t picture = 0;
	std::uint64_t picture_hash = 0;
	std::uint64_t frames = 0xCBF29CE484222325ull;
	std::uint64_t sound = 0xCBF29CE484222325ull;
	std::uint64_t frame_count = 0;
	std::uint64_t sound_frames = 0;
};

// Resident memory of this process, KiB.
long ResidentKib()
{
	std::ifstream status("/proc/self/status");
	std::string key;
	while (status >> key) {
		if (key == "VmRSS:") {
			long kib = 0;
			status >> kib;
			return kib;
		}
	}
	return 0;
}

} // namespace

int main(int argc, char** argv)
{
	const int runs = argc > 1 ? std::atoi(argv[1]) : 100;
	if (runs < 1) {
		std::fprintf(stderr, "usage: qolm_bench_long_run [RUNS [DATA_FOLDER]]\n");
		return 2;
	}
	const char* data = argc > 2 ? argv[2] : QOLM_DATA_DIR;
	RunHashes first;
	long first_kib = 0;
	long peak_kib = 0;
	int differing = 0;
	for (int r = 0; r < runs; ++r) {
		RunHashes hashes;
		const auto started = std::chrono::steady_clock::now();
		const fuzz::ShowRun run =
		    fuzz::RunShowHeadless(data, {.frames = &hashes, .audio = &hashes, .hold_escape = false});
		const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
		const long kib = ResidentKib();
		if (r == 0) {
			first = hashes;
			first_kib = kib;
		}
		peak_kib = std::max(peak_kib, kib);
		const bool same = hashes.frames == first.frames && hashes.sound == first.sound &&
		                  hashes.frame_count == first.frame_count && hashes.sound_frames == first.sound_frames;
		differing += same ? 0 : 1;
		std::printf("run %3d: %llu frames %016llx, %llu sound frames %016llx, %s; %.2f s, %ld KiB resident%s\n", r + 1,
		            static_cast<unsigned long long>(hashes.frame_count), static_cast<unsigned long long>(hashes.frames),
		            static_cast<unsigned long long>(hashes.sound_frames), static_cast<unsigned long long>(hashes.sound),
		            run.exited ? "exited" : run.stopped.c_str(), seconds, kib, same ? "" : "  DIFFERS");
		std::fflush(stdout);
	}
	std::printf("%d runs: %d differ from the first; resident memory after the first %ld KiB, at most %ld KiB, after "
	            "the last %ld KiB\n",
	            runs, differing, first_kib, peak_kib, ResidentKib());
	return differing == 0 ? 0 : 1;
}
