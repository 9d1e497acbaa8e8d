// Cost of forming one VGA frame's picture from video memory and registers,
// per mode, and of a frame of retrace polling (the show's frame clock) on a
// whole PC: about 14,000 (70 Hz) or 16,700 (60 Hz) status reads of 1 us.

#include "platform/pc.h"
#include "platform/vga/vga_render.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

namespace {

using platform::Pc;

void Sequencer(Pc& pc, std::uint8_t index, std::uint8_t value)
{
	pc.Out16(0x3C4, static_cast<std::uint16_t>(value << 8 | index));
}

void Crtc(Pc& pc, std::uint8_t index, std::uint8_t value)
{
	pc.Out16(0x3D4, static_cast<std::uint16_t>(value << 8 | index));
}

void SetMode(Pc& pc, int mode)
{
	switch (mode) {
	case 0: { // 360x480
		pc.BiosSetMode(0x13);
		Sequencer(pc, 0x04, 0x06);
		Sequencer(pc, 0x00, 0x01);
		pc.Out8(0x3C2, 0xE7);
		Sequencer(pc, 0x00, 0x03);
		Crtc(pc, 0x11, 0x0E);
		const std::uint8_t table[][2] = {{0x00, 0x6B}, {0x01, 0x59}, {0x02, 0x5A}, {0x03, 0x8E}, {0x04, 0x5E},
		                                 {0x05, 0x8A}, {0x06, 0x0D}, {0x07, 0x3E}, {0x09, 0x40}, {0x10, 0xEA},
		                                 {0x11, 0xAC}, {0x12, 0xDF}, {0x13, 0x2D}, {0x14, 0x00}, {0x15, 0xE7},
		                                 {0x16, 0x06}, {0x17, 0xE3}};
		for (const auto& pair : table) {
			Crtc(pc, pair[0], pair[1]);
		}
		break;
	}
	case 1: // unchained 320x400
		pc.BiosSetMode(0x13);
		Sequencer(pc, 0x04, 0x06);
		Crtc(pc, 0x14, 0x00);
		Crtc(pc, 0x17, 0xE3);
		Crtc(pc, 0x09, 0x40);
		break;
	case 2:
		pc.BiosSetMode(0x13);
		break;
	default:
		pc.BiosSetMode(0x03);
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
	const platform::VgaRegisters regs = pc.vga().Registers();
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
			pc.PollUntil(0x3DA, 0x08, 0x08);
			pc.PollUntil(0x3DA, 0x08, 0x00);
			continue;
		}
		while (!(pc.In8(0x3DA) & 0x08)) {
		}
		while (pc.In8(0x3DA) & 0x08) {
		}
	}
	state.SetLabel(std::string(ModeNames[mode]) + (skipping ? " skipping" : " read by read"));
}
BENCHMARK(BM_PollOneFrame)->ArgsProduct({{0, 2}, {0, 1}})->Unit(benchmark::kMicrosecond);

} // namespace
