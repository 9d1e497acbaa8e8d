#pragma once

// Drives the emulated card through the PC's ports, as a program does, and
// captures what it plays.

#include "platform/pc.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace gf1_test {

using platform::gf1::DataHighPort;
using platform::gf1::DataLowPort;
using platform::gf1::DramDataPort;
using platform::gf1::IrqStatusPort;
using platform::gf1::MixControlPort;
using platform::gf1::RegisterSelectPort;
using platform::gf1::VoiceSelectPort;
namespace reg = platform::gf1::reg;

// Everything the card hands to its sink, with the rate of each block.
class Capture : public platform::AudioSink {
public:
	void OnAudio(const std::int16_t* stereo, std::size_t frames, double rate_hz) override
	{
		samples.insert(samples.end(), stereo, stereo + frames * 2);
		blocks.push_back({frames, rate_hz});
	}
	std::vector<int> Side(int side) const
	{
		std::vector<int> out;
		for (std::size_t i = static_cast<std::size_t>(side); i < samples.size(); i += 2) {
			out.push_back(samples[i]);
		}
		return out;
	}
	std::vector<int> Left() const { return Side(0); }
	std::vector<int> Right() const { return Side(1); }
	void Clear()
	{
		samples.clear();
		blocks.clear();
	}

	struct Block {
		std::size_t frames;
		double rate_hz;
	};
	std::vector<std::int16_t> samples;
	std::vector<Block> blocks;
};

struct VoiceSetup {
	std::uint32_t start = 0;   // loop start, DRAM byte address
	std::uint32_t end = 0;     // end address
	std::uint32_t current = 0; // where it starts playing
	std::uint16_t frequency = 0x0400;
	std::uint16_t volume = 0xFFF0; // register image
	std::uint8_t pan = 0;
	std::uint8_t mode = 0x08; // voice control: 0 once, 8 looped
};

class Card {
public:
	// Listens at the DAC: the chip's sums before the board's line output.
	explicit Card(platform::Pc& pc) : pc_(pc) { pc_.gf1().SetAudioSink(&capture, platform::Gf1::Tap::Dac); }

	void Select(int voice) { pc_.Out8(VoiceSelectPort, static_cast<std::uint8_t>(voice)); }
	void Write16(std::uint8_t reg, std::uint16_t value)
	{
		pc_.Out8(RegisterSelectPort, reg);
		pc_.Out16(DataLowPort, value);
	}
	void Write8(std::uint8_t reg, std::uint8_t value)
	{
		pc_.Out8(RegisterSelectPort, reg);
		pc_.Out8(DataHighPort, value);
	}
	std::uint16_t Read16(std::uint8_t reg)
	{
		pc_.Out8(RegisterSelectPort, reg);
		return pc_.In16(DataLowPort);
	}
	std::uint8_t Read8(std::uint8_t reg)
	{
		pc_.Out8(RegisterSelectPort, reg);
		return pc_.In8(DataHighPort);
	}
	void Delay()
	{
		for (int i = 0; i < 6; ++i) {
			pc_.In8(MixControlPort);
		}
	}

	void Poke(std::uint32_t address, std::uint8_t value)
	{
		Write16(reg::DramIoAddressLow, static_cast<std::uint16_t>(address));
		Write8(reg::DramIoAddressHigh, static_cast<std::uint8_t>(address >> 16));
		pc_.Out8(DramDataPort, value);
	}
	void Upload(std::uint32_t address, const std::vector<std::int8_t>& bytes)
	{
		for (std::size_t i = 0; i < bytes.size(); ++i) {
			Poke(address + static_cast<std::uint32_t>(i), static_cast<std::uint8_t>(bytes[i]));
		}
	}

	// A location register pair (high index, then low) set to a byte address.
	void SetLocation(std::uint8_t high_reg, std::uint32_t address, std::uint16_t fraction = 0)
	{
		Write16(high_reg, static_cast<std::uint16_t>(address >> 7));
		Write16(static_cast<std::uint8_t>(high_reg + 1),
		        static_cast<std::uint16_t>(((address & 0x7F) << 9) | fraction));
	}
	// The current location read back, in 1/512 samples.
	std::uint32_t ReadLocation()
	{
		const std::uint32_t high = Read16(0x8A) & 0x1FFF;
		const std::uint32_t low = Read16(0x8B);
		return (high << 16) | low;
	}

	// The player's reset sequence, with every voice stopped at volume 0.
	void Init(int voices = 20)
	{
		Write8(reg::Reset, 0x00);
		Delay();
		Write8(reg::Reset, 0x01);
		Delay();
		Write8(reg::DramDmaControl, 0);
		Write8(reg::TimerControl, 0);
		Write8(reg::SamplingControl, 0);
		Write8(reg::ActiveVoices, static_cast<std::uint8_t>(0xC0 + voices - 1));
		for (int v = 31; v >= 0; --v) {
			Select(v);
			Write8(reg::VoiceControl, 0x03);
			Write8(reg::VolumeControl, 0x03);
			Write16(reg::CurrentVolume, 0x0000);
		}
		Write8(reg::Reset, 0x07);
		pc_.Out8(MixControlPort, 0x01);
	}

	void Play(int voice, const VoiceSetup& s)
	{
		Select(voice);
		Write8(reg::VoiceControl, 0x03);
		Write16(reg::FrequencyControl, s.frequency);
		SetLocation(reg::StartLocationHigh, s.start);
		SetLocation(reg::EndLocationHigh, s.end);
		SetLocation(reg::CurrentLocationHigh, s.current);
		Write16(reg::CurrentVolume, s.volume);
		Write8(reg::PanPosition, s.pan);
		Write8(reg::VoiceControl, s.mode);
	}

	// Lets exactly n more output frames happen (to within a microsecond).
	void RunFrames(std::int64_t n)
	{
		platform::Gf1& gf1 = pc_.gf1();
		gf1.RenderUpTo(pc_.Now());
		const std::uint64_t target = gf1.FramesProduced() + static_cast<std::uint64_t>(n);
		while (gf1.FramesProduced() < target) {
			pc_.AdvanceTo(pc_.Now() + platform::PicosPerMicro);
			gf1.RenderUpTo(pc_.Now());
		}
	}
	// Drops everything rendered so far: the capture holds what comes next.
	void StartCapture()
	{
		pc_.gf1().FlushAudio();
		capture.Clear();
	}
	// Lets time pass and collects everything rendered by then.
	void RunFor(platform::EmuTime duration)
	{
		pc_.AdvanceTo(pc_.Now() + duration);
		pc_.gf1().FlushAudio();
	}

	Capture capture;

private:
	platform::Pc& pc_;
};

// One cycle of a sine of the given amplitude and starting phase (in
// cycles), `length` samples, followed by a copy of its first sample so the
// loop end interpolates seamlessly.
inline std::vector<std::int8_t> SineCycle(int length, double amplitude, bool guard = true, double phase = 0)
{
	std::vector<std::int8_t> wave;
	for (int k = 0; k < length; ++k) {
		const double angle = 2 * std::numbers::pi * (static_cast<double>(k) / length + phase);
		wave.push_back(static_cast<std::int8_t>(std::lround(amplitude * std::sin(angle))));
	}
	if (guard) {
		wave.push_back(wave.front());
	}
	return wave;
}

} // namespace gf1_test
