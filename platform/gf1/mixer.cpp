#include "platform/gf1/mixer.h"

#include "platform/gf1/volume_law.h"
#include "platform/gf1/wide_mix.h"

#include <algorithm>

namespace platform::gf1 {
namespace {

std::int32_t Interpolate8(const Dram& dram, std::uint32_t position)
{
	const std::uint32_t address = position >> Voice::FractionBits;
	const auto weight = static_cast<std::int32_t>((position >> 1) & 0xFF);
	const std::int32_t s0 = dram.Signed8(address);
	const std::int32_t s1 = dram.Signed8(address + 1);
	// An 8-bit sample sits in the high byte of the 16-bit value, so the
	// chip's (s16 * w) >> 8 terms are exact here: their sum is
	// s0 * (256 - w) + s1 * w.
	return s0 * static_cast<std::int32_t>(WeightOne) + (s1 - s0) * weight;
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

// Frames mixed per pass of the plain loop: their samples first, then their
// sum into both sides in a loop of its own that the compiler vectorizes.
constexpr std::size_t RunFrames = 64;

// Mixes `count` frames that step forward by `step` from `position` without
// passing the end; returns the position after them.
template <bool Sixteen>
std::uint32_t MixForwardRun(const Dram& dram, std::uint32_t position, std::uint32_t step, Scale to_left, Scale to_right,
                            std::int32_t* left, std::int32_t* right, std::size_t count)
{
	if (!Sixteen && step <= NearStepLimit) {
		position = MixNear8Wide(dram, position, step, to_left, to_right, left, right, count);
	}
	// Every interpolated sample lies in the signed 16-bit range.
	std::int16_t samples[RunFrames];
	while (count > 0) {
		const std::size_t run = std::min(count, RunFrames);
		for (std::size_t n = 0; n < run; ++n) {
			samples[n] = static_cast<std::int16_t>(Interpolate<Sixteen>(dram, position));
			position += step;
		}
		for (std::size_t n = 0; n < run; ++n) {
			left[n] += to_left(samples[n]);
			right[n] += to_right(samples[n]);
		}
		left += run;
		right += run;
		count -= run;
	}
	return position;
}

template <bool Sixteen>
void MixFrames(Voice& voice, int index, const Dram& dram, std::uint64_t first_frame, std::int32_t* left,
               std::int32_t* right, std::size_t frames)
{
	const int pan = voice.pan;
	Scale to_left = SideScale(voice.ramp.volume, pan);
	Scale to_right = SideScale(voice.ramp.volume, 15 - pan);
	std::size_t n = 0;
	while (n < frames) {
		if (voice.ramp.Running()) {
			const std::int32_t s = Interpolate<Sixteen>(dram, voice.current);
			left[n] += to_left(s);
			right[n] += to_right(s);
			if (voice.WaveRunning()) {
				voice.StepWave();
			}
			if (voice.ramp.StepsIn(first_frame + n, index)) {
				voice.ramp.Step();
				to_left = SideScale(voice.ramp.volume, pan);
				to_right = SideScale(voice.ramp.volume, 15 - pan);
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
				std::size_t run = frames - n;
				if (step != 0) {
					const std::uint32_t room = voice.end > voice.current ? (voice.end - voice.current) / step : 0;
					run = std::min<std::size_t>(run, room);
				}
				voice.current =
				    MixForwardRun<Sixteen>(dram, voice.current, step, to_left, to_right, left + n, right + n, run);
				n += run;
				if (n == frames) {
					break;
				}
			}
			const std::int32_t s = Interpolate<Sixteen>(dram, voice.current);
			left[n] += to_left(s);
			right[n] += to_right(s);
			voice.StepWave();
			++n;
		}
		if (n < frames) {
			const std::int32_t s = Interpolate<Sixteen>(dram, voice.current);
			const std::int32_t held_left = to_left(s);
			const std::int32_t held_right = to_right(s);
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
	return SideSample{SideScale(voice.ramp.volume, voice.pan)(s), SideScale(voice.ramp.volume, 15 - voice.pan)(s)};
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
