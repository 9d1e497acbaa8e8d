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

// Adds frames 0..3 of both groups of eight (`low`, a group in each half)
// and frames 4..7 (`high`) to sixteen frames of a side.
[[gnu::target("avx2")]] inline void AddToSide(std::int32_t* out, __m256i low, __m256i high)
{
	auto* first = reinterpret_cast<__m256i*>(out);
	auto* second = reinterpret_cast<__m256i*>(out + 8);
	_mm256_storeu_si256(first, _mm256_add_epi32(_mm256_loadu_si256(first), _mm256_permute2x128_si256(low, high, 0x20)));
	_mm256_storeu_si256(second,
	                    _mm256_add_epi32(_mm256_loadu_si256(second), _mm256_permute2x128_si256(low, high, 0x31)));
}

// The plain loop of 8-bit samples at steps up to NearStepLimit, sixteen
// frames at a time, as two groups of eight, one in each 128-bit half: one
// 16-byte load holds every sample a group reads, a shuffle picks each
// frame's pair, one multiply-add of (s0, s1 - s0) by (256, weight)
// interpolates, and another scales each side as Scale does. Leaves the
// frames after the last whole sixteen to the caller.
[[gnu::target("avx2")]] std::uint32_t MixForwardRun8Near(const Dram& dram, std::uint32_t position, std::uint32_t step,
                                                         Scale to_left, Scale to_right, std::int32_t*& left,
                                                         std::int32_t*& right, std::size_t& count)
{
	constexpr std::uint32_t FractionMask = (1u << Voice::FractionBits) - 1;
	const auto s = static_cast<int>(step);
	const __m256i low_steps = _mm256_setr_epi32(0, s, 2 * s, 3 * s, 0, s, 2 * s, 3 * s);
	const __m256i high_steps = _mm256_setr_epi32(4 * s, 5 * s, 6 * s, 7 * s, 4 * s, 5 * s, 6 * s, 7 * s);
	const __m256i weight_mask = _mm256_set1_epi32(0xFF);
	const __m256i one = _mm256_set1_epi16(static_cast<short>(WeightOne));
	const __m256i next_byte = _mm256_set1_epi8(1);
	const __m256i left_factor = _mm256_set1_epi32(to_left.factor);
	const __m256i right_factor = _mm256_set1_epi32(to_right.factor);
	const __m128i left_shift = _mm_cvtsi32_si128(to_left.shift);
	const __m128i right_shift = _mm_cvtsi32_si128(to_right.shift);
	const __m256i zero = _mm256_setzero_si256();
	auto window_at = [&dram](std::uint32_t at) {
		return _mm_loadu_si128(reinterpret_cast<const __m128i*>(dram.data() + (at >> Voice::FractionBits)));
	};
	for (; count >= 16; count -= 16) {
		const std::uint32_t second = position + 8 * step;
		const __m256i window =
		    _mm256_inserti128_si256(_mm256_castsi128_si256(window_at(position)), window_at(second), 1);
		// Each frame's location from its group's first sample: 0..7679.
		const __m256i fraction = _mm256_set_m128i(_mm_set1_epi32(static_cast<int>(second & FractionMask)),
		                                          _mm_set1_epi32(static_cast<int>(position & FractionMask)));
		const __m256i low = _mm256_add_epi32(fraction, low_steps);
		const __m256i high = _mm256_add_epi32(fraction, high_steps);
		const __m256i offset = _mm256_packs_epi32(_mm256_srli_epi32(low, Voice::FractionBits),
		                                          _mm256_srli_epi32(high, Voice::FractionBits));
		const __m256i weight = _mm256_packs_epi32(_mm256_and_si256(_mm256_srli_epi32(low, 1), weight_mask),
		                                          _mm256_and_si256(_mm256_srli_epi32(high, 1), weight_mask));
		const __m256i picks = _mm256_packus_epi16(offset, offset);
		const __m256i b0 = _mm256_shuffle_epi8(window, picks);
		const __m256i b1 = _mm256_shuffle_epi8(window, _mm256_add_epi8(picks, next_byte));
		// Signed bytes to 16 bits.
		const __m256i s0 = _mm256_srai_epi16(_mm256_unpacklo_epi8(b0, b0), 8);
		const __m256i s1 = _mm256_srai_epi16(_mm256_unpacklo_epi8(b1, b1), 8);
		const __m256i difference = _mm256_sub_epi16(s1, s0);
		const __m256i sample_low =
		    _mm256_madd_epi16(_mm256_unpacklo_epi16(s0, difference), _mm256_unpacklo_epi16(one, weight));
		const __m256i sample_high =
		    _mm256_madd_epi16(_mm256_unpackhi_epi16(s0, difference), _mm256_unpackhi_epi16(one, weight));
		// Each sample lies in the signed 16-bit range: with a zero beside it,
		// one multiply-add gives its product with a side's factor.
		const __m256i samples = _mm256_packs_epi32(sample_low, sample_high);
		const __m256i low_pairs = _mm256_unpacklo_epi16(samples, zero);
		const __m256i high_pairs = _mm256_unpackhi_epi16(samples, zero);
		AddToSide(left, _mm256_sra_epi32(_mm256_madd_epi16(low_pairs, left_factor), left_shift),
		          _mm256_sra_epi32(_mm256_madd_epi16(high_pairs, left_factor), left_shift));
		AddToSide(right, _mm256_sra_epi32(_mm256_madd_epi16(low_pairs, right_factor), right_shift),
		          _mm256_sra_epi32(_mm256_madd_epi16(high_pairs, right_factor), right_shift));
		position += 16 * step;
		left += 16;
		right += 16;
	}
	return position;
}

bool HasAvx2()
{
	static const bool has = __builtin_cpu_supports("avx2");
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
	if (!Sixteen && step <= NearStepLimit && HasAvx2()) {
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
