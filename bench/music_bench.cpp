// Host cost of the module player's timer interrupt on a whole PC: one tick
// of the song's tempo (20 interrupts at 50 ticks a second: the tick itself,
// the ramp-down and voice-update phases, and the interrupts that only count)
// with 4 and with 8 busy channels. Emulated time stands still, so the card
// mixes nothing: this is the player's own work and its port traffic.
#include "bench/busy_module.h"
#include "music/player.h"
#include "platform/pc.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

namespace {

void BM_PlayerInterruptTick(benchmark::State& state)
{
	const int channels = static_cast<int>(state.range(0));
	const std::filesystem::path folder =
	    std::filesystem::temp_directory_path() / ("qolm-bench-" + std::to_string(getpid()));
	std::filesystem::create_directories(folder);
	bench::BusyModule(channels, 64).Write(folder / "BUSY.MOD");
	platform::PcConfig config;
	config.current_directory = folder;
	platform::Pc pc(config);
	music::Player player(pc);
	pc.DosResize(pc.ProgramSegment(), 0x46C);
	player.PlayerInit();
	player.PlayerDefaults();
	const std::uint8_t loaded = player.LoadModule("BUSY.MOD");
	std::filesystem::remove_all(folder);
	if (loaded != music::LoadOk) {
		state.SkipWithError("the busy module does not load");
		return;
	}
	player.PlayerStart();
	constexpr int InterruptsPerTick = 20;
	for (auto _ : state) {
		for (int i = 0; i < InterruptsPerTick; ++i) {
			player.PlayerInterrupt();
		}
	}
	state.counters["rows_played"] = static_cast<double>(player.position().rowsPlayed);
	player.PlayerStop();
	state.SetLabel(std::to_string(channels) + " channels");
	state.counters["ticks_per_s"] =
	    benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlayerInterruptTick)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond);

} // namespace
