// Host cost of the picture reveal on a whole PC: the scene from the title
// screens' 360x480 mode to its black page (about 371 frames, 5.3 s of
// emulated time, each frame formed as a picture), and the one-time copy of
// the two pictures into the planes alone (128,000 Map Mask writes and
// byte stores).
#include "display/display.h"
#include "platform/pc.h"
#include "reveal/picture_reveal.h"
#include "shared/shared_data.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

namespace {

std::unique_ptr<shared::SharedData> Pictures()
{
	auto shared = std::make_unique<shared::SharedData>();
	for (std::size_t i = 0; i < shared::RawImageBytes; ++i) {
		shared->RevealTop[i] = static_cast<std::uint8_t>(i * 7);
		shared->RevealBottom[i] = static_cast<std::uint8_t>(i * 11);
	}
	return shared;
}

void BM_RunPictureReveal(benchmark::State& state)
{
	const auto pictures = Pictures();
	for (auto _ : state) {
		state.PauseTiming();
		platform::Pc pc;
		display::Display display(pc);
		auto shared = std::make_unique<shared::SharedData>(*pictures);
		reveal::PictureReveal reveal(pc, display, *shared);
		display.SetMode360x480();
		state.ResumeTiming();
		reveal.RunPictureReveal();
	}
}
BENCHMARK(BM_RunPictureReveal)->Unit(benchmark::kMillisecond);

void BM_CopyRevealImages(benchmark::State& state)
{
	const auto shared = Pictures();
	platform::Pc pc;
	display::Display display(pc);
	reveal::PictureReveal reveal(pc, display, *shared);
	pc.BiosSetMode(platform::GraphicsMode13h);
	display.SetUnchained400();
	for (auto _ : state) {
		reveal.CopyRevealImages();
	}
	state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 2 * shared::RawImageBytes);
}
BENCHMARK(BM_CopyRevealImages)->Unit(benchmark::kMillisecond);

} // namespace
