#include "platform/gf1/mixer.h"

#include "platform/gf1/volume_law.h"

#include <algorithm>

namespace platform::gf1 {
namespace {

constexpr std::uint32_t WeightOne = 256;

std::int32_t Interpolate8(const Dram& dram, std::uint32_t position)
{
	const std::uint32_t address = position >> Voice::FractionBits;
	const auto weight = static_cast<std::int32_t>((position >> 1) & 0xFF);
	const std::int32_t s0 = dram.Signed8(address);
	const std::int32_t s1 = dram.Signed8(address + 1);
	// An 8-bit sample sits in the high byte of the 16-bit value, so the
	// chip's (s16 * w) >> 8 terms are exact here.
	return s0 * (static_cast<std::int32_t>(WeightOne) - weight) + s1 * weight;
}

std::int32_t Interpolate16(const Dram& dram, std::uint32_t position)
{
	const std::uint32_t address = position >> Voice::FractionBits;
	const std::uint32_t following = (address & 0xC0000) | ((address + 1) & 0x1FFFF);
	const auto weight = static_cast<std::int32_t>((position >> 1) & 0xFF);
	const std::int32_t s0 = dram.Signed16(Voice::ByteAddress16(address));
	const std::int32_t s1 = dram.Signed16(Voice::ByteAddress16(following));
	return ((s0 * (static_cast<std::int32_t>(WeightOne) - weight)) >> 8) + ((s1 * weight) >> 8);
}

template <bool Sixteen> std::int32_t Interpolate(const Dram& dram, std::uint32_t position)
{
	return Sixteen ? Interpolate16(dram, position) : Interpolate8(dram, position);
}

template <bool Sixteen>
void MixFrames(Voice& voice, int index, const Dram& dram, std::uint64_t first_frame, std::int32_t* left,
               std::int32_t* right, std::size_t frames)
{
	const int pan = voice.pan;
	std::int64_t gain_left = SideGain(voice.ramp.volume, pan);
	std::int64_t gain_right = SideGain(voice.ramp.volume, 15 - pan);
	std::size_t n = 0;
	while (n < frames) {
		if (voice.ramp.Running()) {
			const std::int32_t s = Interpolate<Sixteen>(dram, voice.current);
			left[n] += ScaleSample(s, gain_left);
			right[n] += ScaleSample(s, gain_right);
			if (voice.WaveRunning()) {
				voice.StepWave();
			}
			if (voice.ramp.StepsIn(first_frame + n, index)) {
				voice.ramp.Step();
				gain_left = SideGain(voice.ramp.volume, pan);
				gain_right = SideGain(voice.ramp.volume, 15 - pan);
			}
			++n;
			continue;
		}
		// No ramp: the gains hold for the rest of the block. Once the wave
		// stops too, the output is constant.
		while (n < frames && voice.WaveRunning()) {
			// The frames that step forward without passing the end run in a
			// plain loop; the frame that passes it takes the full step.
			if (!(voice.control & VoiceBackwardBit)) {
				const std::uint32_t step = voice.frequency >> 1;
				std::uint32_t position = voice.current;
				std::size_t run = frames - n;
				if (step != 0) {
					const std::uint32_t room = voice.end > position ? (voice.end - position) / step : 0;
					run = std::min<std::size_t>(run, room);
				}
				for (const std::size_t stop = n + run; n < stop; ++n) {
					const std::int32_t s = Interpolate<Sixteen>(dram, position);
					left[n] += ScaleSample(s, gain_left);
					right[n] += ScaleSample(s, gain_right);
					position += step;
				}
				voice.current = position;
				if (n == frames) {
					break;
				}
			}
			const std::int32_t s = Interpolate<Sixteen>(dram, voice.current);
			left[n] += ScaleSample(s, gain_left);
			right[n] += ScaleSample(s, gain_right);
			voice.StepWave();
			++n;
		}
		if (n < frames) {
			const std::int32_t s = Interpolate<Sixteen>(dram, voice.current);
			const std::int32_t held_left = ScaleSample(s, gain_left);
			const std::int32_t held_right = ScaleSample(s, gain_right);
			for (; n < frames; ++n) {
				left[n] += held_left;
				right[n] += held_right;
			}
		}
	}
}

} // namespace

std::int32_t InterpolatedSample(const Voice& voice, const Dram& dram)
{
	return (voice.control & VoiceSixteenBitBit) ? Interpolate16(dram, voice.current)
	                                            : Interpolate8(dram, voice.current);
}

SideSample IdleOutput(const Voice& voice, const Dram& dram)
{
	const std::int32_t s = InterpolatedSample(voice, dram);
	return SideSample{ScaleSample(s, SideGain(voice.ramp.volume, voice.pan)),
	                  ScaleSample(s, SideGain(voice.ramp.volume, 15 - voice.pan))};
}

void MixVoice(Voice& voice, int index, const Dram& dram, std::uint64_t first_frame, std::int32_t* left,
              std::int32_t* right, std::size_t frames)
{
	if (voice.control & VoiceSixteenBitBit) {
		MixFrames<true>(voice, index, dram, first_frame, left, right, frames);
	} else {
		MixFrames<false>(voice, index, dram, first_frame, left, right, frames);
	}
}

} // namespace platform::gf1
