// Cost of forming one VGA frame's picture from video memory and registers,
// per mode, and of a frame of retrace polling (the show's frame clock) on a
// whole PC: about 14,000 (70 Hz) or 16,700 (60 Hz) status reads of 1 us.

#include "display/display.h"
#include "platform/pc.h"
#include "platform/vga/vga_ports.h"
#include "platform/vga/vga_render.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

namespace {

using platform::Pc;
namespace vga = platform::vga;

// The show's own set-ups.
void SetMode(Pc& pc, int mode)
{
	display::Display display(pc);
	switch (mode) {
	case 0:
		display.SetMode360x480();
		break;
	case 1:
		pc.BiosSetMode(platform::GraphicsMode13h);
		display.SetUnchained400();
		break;
	case 2:
		pc.BiosSetMode(platform::GraphicsMode13h);
		break;
	default:
		pc.BiosSetMode(platform::TextMode03h);
		break;
	}
}

const char* const ModeNames[] = {"360x480", "320x400", "mode13h", "text03h"};

void BM_RenderFrame(benchmark::State& state)
{
	Pc pc;
	const int mode = static_cast<int>(state.range(0));
	SetMode(pc, mode);
	auto planes = std::make_unique<platform::VgaPlanes>();
	for (int p = 0; p < 4; ++p) {
		for (int offset = 0; offset < 0x10000; ++offset) {
			(*planes)[static_cast<std::size_t>(p)][static_cast<std::size_t>(offset)] =
			    mode == 3 && p == 2 ? pc.vga().Plane(2, static_cast<std::uint16_t>(offset))
			                        : static_cast<std::uint8_t>(offset * 7 + p * 13);
		}
	}
	const platform::VgaRegisters regs = pc.vga().registers();
	std::vector<platform::ScanLine> lines;
	platform::Frame frame;
	std::uint64_t number = 0;
	for (auto _ : state) {
		platform::RenderFrame(regs, *planes, 0, number++, lines, frame);
		benchmark::DoNotOptimize(frame.rgb.data());
	}
	state.SetLabel(ModeNames[mode]);
	state.counters["pixels"] = static_cast<double>(frame.width * frame.height);
	state.counters["frames_per_s"] =
	    benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderFrame)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// One emulated frame of waiting for the end of the retrace, picture forming
// included: read by read (skipping 0), and as the display routines wait,
// with reads that cannot see a change skipped (skipping 1).
void BM_PollOneFrame(benchmark::State& state)
{
	Pc pc;
	const int mode = static_cast<int>(state.range(0));
	const bool skipping = state.range(1) != 0;
	SetMode(pc, mode);
	for (auto _ : state) {
		if (skipping) {
			pc.PollUntil(vga::InputStatus1Port, vga::VerticalRetraceBit, vga::VerticalRetraceBit);
			pc.PollUntil(vga::InputStatus1Port, vga::VerticalRetraceBit, 0x00);
			continue;
		}
		while (!(pc.In8(vga::InputStatus1Port) & vga::VerticalRetraceBit)) {
		}
		while (pc.In8(vga::InputStatus1Port) & vga::VerticalRetraceBit) {
		}
	}
	state.SetLabel(std::string(ModeNames[mode]) + (skipping ? " skipping" : " read by read"));
}
BENCHMARK(BM_PollOneFrame)->ArgsProduct({{0, 2}, {0, 1}})->Unit(benchmark::kMicrosecond);

} // namespace
