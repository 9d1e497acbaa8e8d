#include "platform/gf1/wide_mix.h"

#include "platform/core/cpu.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QOLM_WIDE_MIX 1
#endif

namespace platform::gf1 {

#if QOLM_WIDE_MIX
namespace {

constexpr std::uint32_t WideFrames = 16;
constexpr std::uint32_t WidestFrames = 32;

// Adds the first `frames` of a last group, mixed whole into scratch sums, to
// the sides' sums and moves past them.
inline void AddPartGroup(const std::int32_t* scratch_left, const std::int32_t* scratch_right, std::size_t frames,
                         std::int32_t*& left, std::int32_t*& right)
{
	for (std::size_t n = 0; n < frames; ++n) {
		left[n] += scratch_left[n];
		right[n] += scratch_right[n];
	}
	left += frames;
	right += frames;
}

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

// GCC 12 takes the placeholder operands of its AVX-512 intrinsics for
// values used before they are set.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// Adds frames 0..3 (`low`) and 4..7 (`high`) of four groups of eight, a
// group in each 128-bit quarter, to 32 frames of a side.
[[gnu::target("avx512f,avx512bw")]] inline void AddToSide(std::int32_t* out, __m512i low, __m512i high)
{
	const __m512i first_half = _mm512_setr_epi64(0, 1, 8, 9, 2, 3, 10, 11);
	const __m512i second_half = _mm512_setr_epi64(4, 5, 12, 13, 6, 7, 14, 15);
	_mm512_storeu_si512(out,
	                    _mm512_add_epi32(_mm512_loadu_si512(out), _mm512_permutex2var_epi64(low, first_half, high)));
	_mm512_storeu_si512(
	    out + 16, _mm512_add_epi32(_mm512_loadu_si512(out + 16), _mm512_permutex2var_epi64(low, second_half, high)));
}

// Interpolated8 for four groups, one in each 128-bit quarter.
[[gnu::target("avx512f,avx512bw")]] inline __m512i Interpolated8(__m512i window, __m512i at, __m512i first)
{
	const __m512i offset = _mm512_sub_epi32(_mm512_srli_epi32(at, Voice::FractionBits), first);
	const __m512i control = _mm512_add_epi32(
	    _mm512_add_epi32(_mm512_slli_epi32(offset, 8), _mm512_slli_epi32(offset, 24)), _mm512_set1_epi32(0x01800080));
	const __m512i weight = _mm512_and_si512(_mm512_srli_epi32(at, 1), _mm512_set1_epi32(0xFF));
	const __m512i weights = _mm512_add_epi32(_mm512_sub_epi32(_mm512_slli_epi32(weight, 16), weight),
	                                         _mm512_set1_epi32(static_cast<int>(WeightOne)));
	return _mm512_srai_epi32(_mm512_madd_epi16(_mm512_shuffle_epi8(window, control), weights), 8);
}

// Scaled for sixteen lanes.
[[gnu::target("avx512f,avx512bw")]] inline __m512i Scaled(__m512i samples, Scale scale)
{
	return _mm512_sra_epi32(_mm512_madd_epi16(samples, _mm512_set1_epi32(scale.factor)),
	                        _mm_cvtsi32_si128(scale.shift));
}

// Adds 32 frames from `position`, as four groups of eight, one in each
// 128-bit quarter: MixSixteen8 twice as wide.
[[gnu::target("avx512f,avx512bw")]] inline void MixThirtyTwo8(const std::uint8_t* dram, std::uint32_t position,
                                                              std::uint32_t step, __m512i low, __m512i high,
                                                              Scale to_left, Scale to_right, std::int32_t* left,
                                                              std::int32_t* right)
{
	auto window_at = [dram, position, step](std::uint32_t group) {
		return _mm_loadu_si128(
		    reinterpret_cast<const __m128i*>(dram + ((position + 8 * group * step) >> Voice::FractionBits)));
	};
	__m512i window = _mm512_castsi128_si512(window_at(0));
	window = _mm512_inserti32x4(window, window_at(1), 1);
	window = _mm512_inserti32x4(window, window_at(2), 2);
	window = _mm512_inserti32x4(window, window_at(3), 3);
	const __m512i first = _mm512_shuffle_epi32(_mm512_srli_epi32(low, Voice::FractionBits), _MM_PERM_AAAA);
	const __m512i low_samples = Interpolated8(window, low, first);
	const __m512i high_samples = Interpolated8(window, high, first);
	AddToSide(left, Scaled(low_samples, to_left), Scaled(high_samples, to_left));
	AddToSide(right, Scaled(low_samples, to_right), Scaled(high_samples, to_right));
}

// MixSixteens8 32 frames at a time, its last frames as a 32 of their own.
[[gnu::target("avx512f,avx512bw")]] std::uint32_t MixThirtyTwos8(const std::uint8_t* dram, std::uint32_t position,
                                                                 std::uint32_t step, Scale to_left, Scale to_right,
                                                                 std::int32_t*& left, std::int32_t*& right,
                                                                 std::size_t& count)
{
	const auto s = static_cast<int>(step);
	const __m512i start = _mm512_set1_epi32(static_cast<int>(position));
	__m512i low = _mm512_add_epi32(
	    start, _mm512_mullo_epi32(_mm512_set1_epi32(s),
	                              _mm512_setr_epi32(0, 1, 2, 3, 8, 9, 10, 11, 16, 17, 18, 19, 24, 25, 26, 27)));
	__m512i high = _mm512_add_epi32(
	    start, _mm512_mullo_epi32(_mm512_set1_epi32(s),
	                              _mm512_setr_epi32(4, 5, 6, 7, 12, 13, 14, 15, 20, 21, 22, 23, 28, 29, 30, 31)));
	const __m512i advance = _mm512_set1_epi32(static_cast<int>(WidestFrames) * s);
	std::int32_t* to_left_sums = left;
	std::int32_t* to_right_sums = right;
	std::size_t frames = count;
	for (; frames >= WidestFrames; frames -= WidestFrames) {
		MixThirtyTwo8(dram, position, step, low, high, to_left, to_right, to_left_sums, to_right_sums);
		low = _mm512_add_epi32(low, advance);
		high = _mm512_add_epi32(high, advance);
		position += WidestFrames * step;
		to_left_sums += WidestFrames;
		to_right_sums += WidestFrames;
	}
	if (frames > 0 && (position + WidestFrames * step) >> Voice::FractionBits < Dram::Size) {
		alignas(64) std::int32_t scratch_left[WidestFrames] = {};
		alignas(64) std::int32_t scratch_right[WidestFrames] = {};
		MixThirtyTwo8(dram, position, step, low, high, to_left, to_right, scratch_left, scratch_right);
		AddPartGroup(scratch_left, scratch_right, frames, to_left_sums, to_right_sums);
		position += static_cast<std::uint32_t>(frames) * step;
		frames = 0;
	}
	left = to_left_sums;
	right = to_right_sums;
	count = frames;
	return position;
}

#pragma GCC diagnostic pop

// Sixteen frames at a time, with each frame's location in a lane. The
// frames after the last whole sixteen are mixed as a sixteen of their own
// into scratch sums when the locations of all sixteen stay within the DRAM,
// or else left to the caller.
[[gnu::target("avx2")]] std::uint32_t MixSixteens8(const std::uint8_t* bytes, std::uint32_t position,
                                                   std::uint32_t step, Scale to_left, Scale to_right,
                                                   std::int32_t*& left, std::int32_t*& right, std::size_t& count)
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
	std::int32_t* to_left_sums = left;
	std::int32_t* to_right_sums = right;
	std::size_t frames = count;
	for (; frames >= WideFrames; frames -= WideFrames) {
		MixSixteen8(bytes, position, step, low, high, wide_left, wide_right, to_left_sums, to_right_sums);
		low = _mm256_add_epi32(low, advance);
		high = _mm256_add_epi32(high, advance);
		position += WideFrames * step;
		to_left_sums += WideFrames;
		to_right_sums += WideFrames;
	}
	if (frames > 0 && (position + WideFrames * step) >> Voice::FractionBits < Dram::Size) {
		alignas(32) std::int32_t scratch_left[WideFrames] = {};
		alignas(32) std::int32_t scratch_right[WideFrames] = {};
		MixSixteen8(bytes, position, step, low, high, wide_left, wide_right, scratch_left, scratch_right);
		AddPartGroup(scratch_left, scratch_right, frames, to_left_sums, to_right_sums);
		position += static_cast<std::uint32_t>(frames) * step;
		frames = 0;
	}
	left = to_left_sums;
	right = to_right_sums;
	count = frames;
	return position;
}

} // namespace
#endif

std::uint32_t MixNear8Wide(const Dram& dram, std::uint32_t position, std::uint32_t step, Scale to_left, Scale to_right,
                           std::int32_t*& left, std::int32_t*& right, std::size_t& count)
{
#if QOLM_WIDE_MIX
	if (platform::HasAvx512()) {
		position = MixThirtyTwos8(dram.data(), position, step, to_left, to_right, left, right, count);
	}
	if (platform::HasAvx2()) {
		position = MixSixteens8(dram.data(), position, step, to_left, to_right, left, right, count);
	}
#endif
	return position;
}

} // namespace platform::gf1
