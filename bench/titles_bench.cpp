// Host cost of the title screens on a whole PC: the opening run from its
// mode set to the last fade-out (3 screens, about 12.9 s of emulated time,
// each frame formed as a picture), and the drawing of one four-line screen
// alone (61 glyphs, 27,450 Map Mask writes and byte stores).
#include "display/display.h"
#include "platform/pc.h"
#include "shared/shared_data.h"
#include "titles/title_screens.h"
#include "titles/title_texts.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>

namespace {

std::unique_ptr<shared::SharedData> Font()
{
	auto shared = std::make_unique<shared::SharedData>();
	for (std::size_t i = 0; i < shared::TitleFontBytes; ++i) {
		shared->TitleFont[i] = static_cast<std::uint8_t>(i % 15);
	}
	return shared;
}

void BM_OpeningTitleRun(benchmark::State& state)
{
	const auto font = Font();
	for (auto _ : state) {
		state.PauseTiming();
		platform::Pc pc;
		display::Display display(pc);
		auto shared = std::make_unique<shared::SharedData>(*font);
		titles::TitleScreens titles(pc, display, *shared);
		std::array<std::uint8_t, 98> text = titles::OpeningText;
		titles.MapTitleText(text.data());
		state.ResumeTiming();
		display.SetMode360x480();
		titles.BuildGreyTable();
		titles.RunTitleScreens(text.data());
		titles.FadeOut();
	}
}
BENCHMARK(BM_OpeningTitleRun)->Unit(benchmark::kMillisecond);

void BM_DrawTitleScreen(benchmark::State& state)
{
	const auto shared = Font();
	platform::Pc pc;
	display::Display display(pc);
	titles::TitleScreens titles(pc, display, *shared);
	std::array<std::uint8_t, 98> text = titles::OpeningText;
	titles.MapTitleText(text.data());
	// The third opening screen: count byte at 1 + (1 + 10) + 1 + (1 + 17).
	const std::uint8_t* screen = text.data() + 31;
	display.SetMode360x480();
	for (auto _ : state) {
		titles.DrawTitleScreen(screen);
	}
	state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 61 * 450);
}
BENCHMARK(BM_DrawTitleScreen)->Unit(benchmark::kMicrosecond);

} // namespace
