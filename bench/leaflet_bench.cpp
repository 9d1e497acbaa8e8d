// Host cost of the leaflet reader's drawing work on a whole PC: one writer
// call over a full window of 29 glyphs and a space (so it ends without a
// frame wait), and the unpaced line-doubled copy of the background.
#include "display/display.h"
#include "leaflet/background_copy.h"
#include "leaflet/leaflet_font.h"
#include "leaflet/leaflet_writer.h"
#include "platform/pc.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

namespace {

void BM_PageWriterCall(benchmark::State& state)
{
	platform::Pc pc;
	display::Display display(pc);
	pc.BiosSetMode(platform::GraphicsMode13h);
	display.SetUnchained400();
	std::array<std::uint8_t, 41> text{};
	for (std::size_t i = 0; i < 40; ++i) {
		text[i] = static_cast<std::uint8_t>('A' + i % 26);
	}
	text[29] = ' ';
	text[40] = 0x02;
	leaflet::ReaderState reader_state;
	leaflet::LeafletWriter writer(pc, display, reader_state, text, leaflet::LeafletFont);
	for (auto _ : state) {
		reader_state.GlyphColour = 1;
		writer.PageWriter();
	}
}
BENCHMARK(BM_PageWriterCall)->Unit(benchmark::kMicrosecond);

void BM_CopyBackground(benchmark::State& state)
{
	platform::Pc pc;
	display::Display display(pc);
	pc.BiosSetMode(platform::GraphicsMode13h);
	display.SetUnchained400();
	std::array<std::uint8_t, 64000> picture{};
	leaflet::BackgroundCopy copy(pc, display, picture);
	for (auto _ : state) {
		copy.CopyBackground(0);
	}
}
BENCHMARK(BM_CopyBackground)->Unit(benchmark::kMicrosecond);

} // namespace
