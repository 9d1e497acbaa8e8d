// Cost of the GF1 mixer: a card with 20 active voices renders one second of
// emulated output with a number of voices playing looped waves (and the
// rest idle). "per_voice_second" is the host time per second of output
// divided by the playing voices, the fixed cost of the output stage (the
// playing:0 case) included. BM_LineOutput: the board's output filter alone
// over a second at 44,100 Hz, in the card's blocks of 128 frames.

#include "platform/core/clock.h"
#include "platform/gf1/gf1.h"
#include "platform/gf1/line_output.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using platform::Gf1;
namespace gf1 = platform::gf1;
namespace reg = platform::gf1::reg;

class Card {
public:
	explicit Card(platform::Clock& clock) : gf1(clock) { clock.Attach(&gf1); }

	void Write16(std::uint8_t reg, std::uint16_t value)
	{
		gf1.Out8(gf1::RegisterSelectPort, reg);
		gf1.Out16(gf1::DataLowPort, value);
	}
	void Write8(std::uint8_t reg, std::uint8_t value)
	{
		gf1.Out8(gf1::RegisterSelectPort, reg);
		gf1.Out8(gf1::DataHighPort, value);
	}
	void SetLocation(std::uint8_t high_reg, std::uint32_t address)
	{
		Write16(high_reg, static_cast<std::uint16_t>(address >> 7));
		Write16(static_cast<std::uint8_t>(high_reg + 1), static_cast<std::uint16_t>((address & 0x7F) << 9));
	}

	Gf1 gf1;
};

// Plays `playing` voices of 20 active ones: a 1000-byte looped wave at
// varied pitches, volumes and pans; the others stopped. With `ramping`, the
// playing voices also run a slow volume ramp that loops.
void Setup(Card& card, int playing, bool ramping)
{
	card.Write8(reg::Reset, 0x00);
	card.Write8(reg::Reset, 0x01);
	card.Write8(reg::ActiveVoices, 0xD3);
	for (std::uint32_t i = 0; i <= 1000; ++i) {
		card.Write16(reg::DramIoAddressLow, static_cast<std::uint16_t>(0x1000 + i));
		card.Write8(reg::DramIoAddressHigh, 0);
		const double s = 100.0 * std::sin(i * 0.0628 * 3);
		card.gf1.Out8(gf1::DramDataPort, static_cast<std::uint8_t>(static_cast<std::int8_t>(std::lround(s))));
	}
	for (int v = 0; v < 32; ++v) {
		card.gf1.Out8(gf1::VoiceSelectPort, static_cast<std::uint8_t>(v));
		card.Write8(reg::VoiceControl, 0x03);
		card.Write8(reg::VolumeControl, 0x03);
		card.Write16(reg::CurrentVolume, 0x4E20);
		if (v >= playing) {
			continue;
		}
		card.Write16(reg::FrequencyControl, static_cast<std::uint16_t>(0x0100 + 0x47 * v));
		card.SetLocation(reg::StartLocationHigh, 0x1000);
		card.SetLocation(reg::EndLocationHigh, 0x1000 + 1000);
		card.SetLocation(reg::CurrentLocationHigh, 0x1000 + 13 * static_cast<std::uint32_t>(v));
		card.Write16(reg::CurrentVolume, static_cast<std::uint16_t>(0xC000 + 0x100 * (v % 16)));
		card.Write8(reg::PanPosition, static_cast<std::uint8_t>(v % 16));
		if (ramping) {
			card.Write8(reg::VolumeRampRate, 0x01);
			card.Write8(reg::VolumeRampStart, 0xA0);
			card.Write8(reg::VolumeRampEnd, 0xE0);
			card.Write8(reg::VolumeControl, 0x18);
		}
		card.Write8(reg::VoiceControl, 0x08);
	}
	card.Write8(reg::Reset, 0x07);
	card.gf1.Out8(gf1::MixControlPort, 0x01);
}

void BM_Gf1Mix(benchmark::State& state)
{
	const int playing = static_cast<int>(state.range(0));
	const bool ramping = state.range(1) != 0;
	platform::Clock clock;
	Card card(clock);
	Setup(card, playing, ramping);
	for (auto _ : state) {
		clock.AdvanceBy(platform::PicosPerSecond);
		card.gf1.FlushAudio();
	}
	benchmark::DoNotOptimize(card.gf1.FramesProduced());
	state.counters["output_s"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
	if (playing > 0) {
		state.counters["per_voice_second"] =
		    benchmark::Counter(playing, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
	}
}

BENCHMARK(BM_Gf1Mix)
    ->ArgNames({"playing", "ramping"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({4, 0})
    ->Args({20, 0})
    ->Args({20, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace

void BM_LineOutput(benchmark::State& state)
{
	constexpr std::size_t Rate = 44100;
	constexpr std::size_t Block = 128;
	std::vector<std::int16_t> music(Rate * 2);
	for (std::size_t n = 0; n < Rate; ++n) {
		music[2 * n] = static_cast<std::int16_t>(
		    std::lround(30000 * std::sin(static_cast<double>(n) * 0.031) * std::sin(static_cast<double>(n) * 0.0007)));
		music[2 * n + 1] = static_cast<std::int16_t>((n * 7919) % 20000 - 10000);
	}
	gf1::LineOutput output;
	output.SetRate(Rate);
	std::vector<std::int16_t> work(music.size());
	for (auto _ : state) {
		work = music;
		for (std::size_t at = 0; at < Rate; at += Block) {
			output.Filter(work.data() + 2 * at, std::min(Block, Rate - at));
		}
		benchmark::DoNotOptimize(work.data());
	}
	state.counters["output_s"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_LineOutput)->Unit(benchmark::kMicrosecond);
