#include "platform/gf1/mixer.h"

#include "platform/core/cpu.h"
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
constexpr std::uint32_t WideFrames = 16;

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

// The interpolated samples, in the signed 16-bit range, of four frames of
// each group (a group in each half) at locations `at`, from the group's
// 16 bytes in `window` (`first`: the address of its first frame, in each
// lane). One shuffle puts each frame's pair (s0, s1) in the high bytes of
// two 16-bit halves, which makes them 16-bit samples, and one multiply-add
// by (256 - weight, weight) interpolates, 256 times over: the shift drops
// that exactly.
[[gnu::target("avx2")]] inline __m256i Interpolated8(__m256i window, __m256i at, __m256i first)
{
	const __m256i offset = _mm256_sub_epi32(_mm256_srli_epi32(at, Voice::FractionBits), first);
	// Shuffle control of a frame at byte offset o: bytes (none, o, none, o + 1).
	const __m256i control = _mm256_add_epi32(
	    _mm256_add_epi32(_mm256_slli_epi32(offset, 8), _mm256_slli_epi32(offset, 24)), _mm256_set1_epi32(0x01800080));
	const __m256i weight = _mm256_and_si256(_mm256_srli_epi32(at, 1), _mm256_set1_epi32(0xFF));
	const __m256i weights = _mm256_add_epi32(_mm256_sub_epi32(_mm256_slli_epi32(weight, 16), weight),
	                                         _mm256_set1_epi32(static_cast<int>(WeightOne)));
	return _mm256_srai_epi32(_mm256_madd_epi16(_mm256_shuffle_epi8(window, control), weights), 8);
}

// A Scale for eight lanes.
struct WideScale {
	__m256i factor;
	__m128i shift;
};

[[gnu::target("avx2")]] inline WideScale Widened(Scale scale)
{
	return WideScale{_mm256_set1_epi32(scale.factor), _mm_cvtsi32_si128(scale.shift)};
}

// A side's share of samples in the signed 16-bit range, as Scale gives it:
// with a zero above each sample, one multiply-add gives its product with the
// factor.
[[gnu::target("avx2")]] inline __m256i Scaled(__m256i samples, const WideScale& scale)
{
	return _mm256_sra_epi32(_mm256_madd_epi16(samples, scale.factor), scale.shift);
}

// Adds sixteen frames from `position`, as two groups of eight, one in each
// 128-bit half, whose locations are `low` (frames 0..3 of each group) and
// `high` (frames 4..7): one 16-byte load holds every sample a group reads.
[[gnu::target("avx2")]] inline void MixSixteen8(const std::uint8_t* dram, std::uint32_t position, std::uint32_t step,
                                                __m256i low, __m256i high, const WideScale& to_left,
                                                const WideScale& to_right, std::int32_t* left, std::int32_t* right)
{
	auto window_at = [dram](std::uint32_t at) {
		return _mm_loadu_si128(reinterpret_cast<const __m128i*>(dram + (at >> Voice::FractionBits)));
	};
	const __m256i window =
	    _mm256_inserti128_si256(_mm256_castsi128_si256(window_at(position)), window_at(position + 8 * step), 1);
	const __m256i first = _mm256_shuffle_epi32(_mm256_srli_epi32(low, Voice::FractionBits), 0);
	const __m256i low_samples = Interpolated8(window, low, first);
	const __m256i high_samples = Interpolated8(window, high, first);
	AddToSide(left, Scaled(low_samples, to_left), Scaled(high_samples, to_left));
	AddToSide(right, Scaled(low_samples, to_right), Scaled(high_samples, to_right));
}

// The plain loop of 8-bit samples at steps up to NearStepLimit, sixteen
// frames at a time, with each frame's location in a lane. The frames after
// the last whole sixteen are mixed as a sixteen of their own into scratch
// sums when the locations of all sixteen stay within the DRAM, or else left
// to the caller. Returns the position after the frames mixed, and in `count`
// the frames left.
[[gnu::target("avx2")]] std::uint32_t MixForwardRun8Near(const Dram& dram, std::uint32_t position, std::uint32_t step,
                                                         Scale to_left, Scale to_right, std::int32_t* left,
                                                         std::int32_t* right, std::size_t& count)
{
	const auto s = static_cast<int>(step);
	const __m256i start = _mm256_set1_epi32(static_cast<int>(position));
	__m256i low = _mm256_add_epi32(start, _mm256_setr_epi32(0, s, 2 * s, 3 * s, 8 * s, 9 * s, 10 * s, 11 * s));
	__m256i high =
	    _mm256_add_epi32(start, _mm256_setr_epi32(4 * s, 5 * s, 6 * s, 7 * s, 12 * s, 13 * s, 14 * s, 15 * s));
	const __m256i advance = _mm256_set1_epi32(16 * s);
	const WideScale wide_left = Widened(to_left);
	const WideScale wide_right = Widened(to_right);
	// Locals, which the vector stores cannot be taken to change.
	const std::uint8_t* bytes = dram.data();
	std::size_t frames = count;
	for (; frames >= WideFrames; frames -= WideFrames) {
		MixSixteen8(bytes, position, step, low, high, wide_left, wide_right, left, right);
		low = _mm256_add_epi32(low, advance);
		high = _mm256_add_epi32(high, advance);
		position += WideFrames * step;
		left += WideFrames;
		right += WideFrames;
	}
	if (frames > 0 && (position + WideFrames * step) >> Voice::FractionBits < Dram::Size) {
		alignas(32) std::int32_t scratch_left[WideFrames] = {};
		alignas(32) std::int32_t scratch_right[WideFrames] = {};
		MixSixteen8(bytes, position, step, low, high, wide_left, wide_right, scratch_left, scratch_right);
		for (std::size_t n = 0; n < frames; ++n) {
			left[n] += scratch_left[n];
			right[n] += scratch_right[n];
		}
		position += static_cast<std::uint32_t>(frames) * step;
		frames = 0;
	}
	count = frames;
	return position;
}

#endif

// Mixes `count` frames that step forward by `step` from `position` without
// passing the end; returns the position after them.
template <bool Sixteen>
std::uint32_t MixForwardRun(const Dram& dram, std::uint32_t position, std::uint32_t step, Scale to_left, Scale to_right,
                            std::int32_t* left, std::int32_t* right, std::size_t count)
{
#if QOLM_WIDE_MIX
	if (!Sixteen && step <= NearStepLimit && platform::HasAvx2()) {
		const std::size_t frames = count;
		position = MixForwardRun8Near(dram, position, step, to_left, to_right, left, right, count);
		left += frames - count;
		right += frames - count;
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
