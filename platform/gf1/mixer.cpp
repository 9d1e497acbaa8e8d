#include "platform/gf1/mixer.h"

#include "platform/gf1/volume_law.h"

#include <algorithm>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QOLM_WIDE_MIX 1
#endif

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

#if QOLM_WIDE_MIX
// Steps of at most two samples a frame: eight frames then read within the 16
// bytes from the first one's address.
constexpr std::uint32_t NearStepLimit = 2u << Voice::FractionBits;

// The plain loop of 8-bit samples at steps up to NearStepLimit, eight frames
// at a time: one 16-byte load holds every sample the eight read, a shuffle
// picks each frame's pair, one multiply-add of (s0, s1 - s0) by
// (256, weight) interpolates, and another scales each side as Scale does.
// Leaves the frames after the last whole eight to the caller.
[[gnu::target("ssse3")]] std::uint32_t MixForwardRun8Near(const Dram& dram, std::uint32_t position, std::uint32_t step,
                                                          Scale to_left, Scale to_right, std::int32_t*& left,
                                                          std::int32_t*& right, std::size_t& count)
{
	const auto s = static_cast<int>(step);
	const __m128i low_steps = _mm_setr_epi32(0, s, 2 * s, 3 * s);
	const __m128i high_steps = _mm_setr_epi32(4 * s, 5 * s, 6 * s, 7 * s);
	const __m128i weight_mask = _mm_set1_epi32(0xFF);
	const __m128i one = _mm_set1_epi16(static_cast<short>(WeightOne));
	const __m128i next_byte = _mm_set1_epi8(1);
	const __m128i left_factor = _mm_set1_epi32(to_left.factor);
	const __m128i right_factor = _mm_set1_epi32(to_right.factor);
	const __m128i left_shift = _mm_cvtsi32_si128(to_left.shift);
	const __m128i right_shift = _mm_cvtsi32_si128(to_right.shift);
	const __m128i zero = _mm_setzero_si128();
	auto add_side = [](std::int32_t* out, __m128i scaled) {
		auto* at = reinterpret_cast<__m128i*>(out);
		_mm_storeu_si128(at, _mm_add_epi32(_mm_loadu_si128(at), scaled));
	};
	for (; count >= 8; count -= 8) {
		const std::uint32_t first = position >> Voice::FractionBits;
		const __m128i window = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dram.data() + first));
		// Each frame's location from the first one's sample: 0..7679.
		const __m128i fraction = _mm_set1_epi32(static_cast<int>(position & ((1u << Voice::FractionBits) - 1)));
		const __m128i low = _mm_add_epi32(fraction, low_steps);
		const __m128i high = _mm_add_epi32(fraction, high_steps);
		const __m128i offset =
		    _mm_packs_epi32(_mm_srli_epi32(low, Voice::FractionBits), _mm_srli_epi32(high, Voice::FractionBits));
		const __m128i weight = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(low, 1), weight_mask),
		                                       _mm_and_si128(_mm_srli_epi32(high, 1), weight_mask));
		const __m128i picks = _mm_packus_epi16(offset, offset);
		const __m128i b0 = _mm_shuffle_epi8(window, picks);
		const __m128i b1 = _mm_shuffle_epi8(window, _mm_add_epi8(picks, next_byte));
		// Signed bytes to 16 bits.
		const __m128i s0 = _mm_srai_epi16(_mm_unpacklo_epi8(b0, b0), 8);
		const __m128i s1 = _mm_srai_epi16(_mm_unpacklo_epi8(b1, b1), 8);
		const __m128i difference = _mm_sub_epi16(s1, s0);
		const __m128i sample_low = _mm_madd_epi16(_mm_unpacklo_epi16(s0, difference), _mm_unpacklo_epi16(one, weight));
		const __m128i sample_high = _mm_madd_epi16(_mm_unpackhi_epi16(s0, difference), _mm_unpackhi_epi16(one, weight));
		// Each sample lies in the signed 16-bit range: with a zero beside it,
		// one multiply-add gives its product with a side's factor.
		const __m128i samples = _mm_packs_epi32(sample_low, sample_high);
		const __m128i low_pairs = _mm_unpacklo_epi16(samples, zero);
		const __m128i high_pairs = _mm_unpackhi_epi16(samples, zero);
		add_side(left, _mm_sra_epi32(_mm_madd_epi16(low_pairs, left_factor), left_shift));
		add_side(left + 4, _mm_sra_epi32(_mm_madd_epi16(high_pairs, left_factor), left_shift));
		add_side(right, _mm_sra_epi32(_mm_madd_epi16(low_pairs, right_factor), right_shift));
		add_side(right + 4, _mm_sra_epi32(_mm_madd_epi16(high_pairs, right_factor), right_shift));
		position += 8 * step;
		left += 8;
		right += 8;
	}
	return position;
}

bool HasSsse3()
{
	static const bool has = __builtin_cpu_supports("ssse3");
	return has;
}
#endif

// Mixes `count` frames that step forward by `step` from `position` without
// passing the end; returns the position after them.
template <bool Sixteen>
std::uint32_t MixForwardRun(const Dram& dram, std::uint32_t position, std::uint32_t step, Scale to_left, Scale to_right,
                            std::int32_t* left, std::int32_t* right, std::size_t count)
{
#if QOLM_WIDE_MIX
	if (!Sixteen && step <= NearStepLimit && HasSsse3()) {
		position = MixForwardRun8Near(dram, position, step, to_left, to_right, left, right, count);
	}
#endif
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
