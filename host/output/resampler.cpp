#include "host/output/resampler.h"

#include "platform/core/cpu.h"

#include <soxr.h>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace host {
namespace {

// Output taken a piece at a time: with pieces past about 2048 frames libsoxr
// moves three times as much within its buffers (at 4096, the whole render
// costs 2.7% more instructions).
constexpr std::size_t OutChunkFrames = 2048;

// libsoxr filters in single-precision floats, one channel at a time: fed
// that, it skips its own conversions and its pass that splits the channels.
// The conversions here are its own: full scale is 32768, and the output is
// rounded to the nearest integer (ties to even) and saturated.
constexpr float FullScale = 32768.0f;

std::int16_t ToInt16(float sample)
{
	const long rounded = std::lrint(sample * FullScale);
	return static_cast<std::int16_t>(std::clamp(rounded, -32768L, 32767L));
}

#if defined(__x86_64__) && defined(__GNUC__)
// The loops below in AVX2, sixteen and eight frames at a time where the
// SSE2 ones take eight and four: the same operations, so the same floats
// and integers. Each leaves the frames after its last whole group to the
// caller and returns how many it did.
[[gnu::target("avx2")]] std::size_t SplitWide(const std::int16_t* stereo, std::size_t frames, float* left, float* right)
{
	const __m256 scale = _mm256_set1_ps(1.0f / FullScale);
	std::size_t n = 0;
	for (; n + 8 <= frames; n += 8) {
		const __m256i lanes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(stereo + 2 * n));
		const __m256i l = _mm256_srai_epi32(_mm256_slli_epi32(lanes, 16), 16);
		const __m256i r = _mm256_srai_epi32(lanes, 16);
		_mm256_storeu_ps(left + n, _mm256_mul_ps(_mm256_cvtepi32_ps(l), scale));
		_mm256_storeu_ps(right + n, _mm256_mul_ps(_mm256_cvtepi32_ps(r), scale));
	}
	return n;
}

// Sixteen floats of a side to 16 bits, frames 0..3 and 8..11 in the low
// half and 4..7 and 12..15 in the high one: the packs work within each half.
[[gnu::target("avx2")]] inline __m256i JoinedSide(const float* x)
{
	const __m256 scale = _mm256_set1_ps(FullScale);
	return _mm256_packs_epi32(_mm256_cvtps_epi32(_mm256_mul_ps(_mm256_loadu_ps(x), scale)),
	                          _mm256_cvtps_epi32(_mm256_mul_ps(_mm256_loadu_ps(x + 8), scale)));
}

[[gnu::target("avx2")]] std::size_t JoinWide(const float* left, const float* right, std::size_t frames,
                                             std::int16_t* stereo)
{
	std::size_t n = 0;
	for (; n + 16 <= frames; n += 16) {
		// The interleaving puts the frames back in order.
		const __m256i l = JoinedSide(left + n);
		const __m256i r = JoinedSide(right + n);
		_mm256_storeu_si256(reinterpret_cast<__m256i*>(stereo + 2 * n), _mm256_unpacklo_epi16(l, r));
		_mm256_storeu_si256(reinterpret_cast<__m256i*>(stereo + 2 * n + 16), _mm256_unpackhi_epi16(l, r));
	}
	return n;
}
#endif

// Interleaved 16-bit frames to the two sides as floats.
void Split(const std::int16_t* stereo, std::size_t frames, float* left, float* right)
{
	std::size_t n = 0;
#if defined(__x86_64__) && defined(__GNUC__)
	if (platform::HasAvx2()) {
		n = SplitWide(stereo, frames, left, right);
	}
#endif
#if defined(__SSE2__)
	// Four frames at a time: each 32-bit lane holds one frame, left in its
	// low half.
	const __m128 scale = _mm_set1_ps(1.0f / FullScale);
	for (; n + 4 <= frames; n += 4) {
		const __m128i lanes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(stereo + 2 * n));
		const __m128i l = _mm_srai_epi32(_mm_slli_epi32(lanes, 16), 16);
		const __m128i r = _mm_srai_epi32(lanes, 16);
		_mm_storeu_ps(left + n, _mm_mul_ps(_mm_cvtepi32_ps(l), scale));
		_mm_storeu_ps(right + n, _mm_mul_ps(_mm_cvtepi32_ps(r), scale));
	}
#endif
	for (; n < frames; ++n) {
		left[n] = static_cast<float>(stereo[2 * n]) / FullScale;
		right[n] = static_cast<float>(stereo[2 * n + 1]) / FullScale;
	}
}

// The two sides back to interleaved 16-bit frames.
void Join(const float* left, const float* right, std::size_t frames, std::int16_t* stereo)
{
	std::size_t n = 0;
#if defined(__x86_64__) && defined(__GNUC__)
	if (platform::HasAvx2()) {
		n = JoinWide(left, right, frames, stereo);
	}
#endif
#if defined(__SSE2__)
	// Eight frames at a time. The conversion rounds as lrint does (to
	// nearest, ties to even), and the packing saturates as the clamp does.
	const __m128 scale = _mm_set1_ps(FullScale);
	auto side = [&scale](const float* x) {
		const __m128i low = _mm_cvtps_epi32(_mm_mul_ps(_mm_loadu_ps(x), scale));
		const __m128i high = _mm_cvtps_epi32(_mm_mul_ps(_mm_loadu_ps(x + 4), scale));
		return _mm_packs_epi32(low, high);
	};
	for (; n + 8 <= frames; n += 8) {
		const __m128i l = side(left + n);
		const __m128i r = side(right + n);
		_mm_storeu_si128(reinterpret_cast<__m128i*>(stereo + 2 * n), _mm_unpacklo_epi16(l, r));
		_mm_storeu_si128(reinterpret_cast<__m128i*>(stereo + 2 * n + 8), _mm_unpackhi_epi16(l, r));
	}
#endif
	for (; n < frames; ++n) {
		stereo[2 * n] = ToInt16(left[n]);
		stereo[2 * n + 1] = ToInt16(right[n]);
	}
}

} // namespace

StereoResampler::StereoResampler(double output_rate, Quality quality) : output_rate_(output_rate), quality_(quality) {}

StereoResampler::~StereoResampler()
{
	soxr_delete(state_);
}

void StereoResampler::Start(double input_rate)
{
	// No dither: the output is a pure function of the input.
	soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_S, SOXR_FLOAT32_S);
	io.flags |= SOXR_NO_DITHER;
	soxr_quality_spec_t quality = soxr_quality_spec(quality_ == Quality::Good ? SOXR_HQ : SOXR_LQ, 0);
	if (quality_ == Quality::Good) {
		quality.precision = GoodPrecisionBits;
	}
	const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
	soxr_error_t error = nullptr;
	state_ = soxr_create(input_rate, output_rate_, 2, &error, &io, &quality, &runtime);
	if (!state_) {
		throw std::runtime_error(std::string("cannot create the resampler: ") + (error ? error : "?"));
	}
	input_rate_ = input_rate;
}

void StereoResampler::Process(const std::int16_t* stereo, std::size_t frames, double input_rate,
                              std::vector<std::int16_t>& out)
{
	if (frames == 0 || input_rate <= 0) {
		return;
	}
	if (input_rate != input_rate_) {
		Drain(out);
		Start(input_rate);
	}
	expected_frames_ += static_cast<double>(frames) * output_rate_ / input_rate_;
	Run(stereo, frames, out);
}

void StereoResampler::Flush(std::vector<std::int16_t>& out)
{
	Drain(out);
	// The output is cut to the input's length (or filled up to it).
	const auto wanted = static_cast<std::size_t>(std::llround(expected_frames_));
	if (produced_frames_ < wanted) {
		out.resize(out.size() + (wanted - produced_frames_) * 2, 0);
	} else {
		out.resize(out.size() - std::min(out.size(), (produced_frames_ - wanted) * 2));
	}
	input_rate_ = 0;
	expected_frames_ = 0;
	produced_frames_ = 0;
}

void StereoResampler::Run(const std::int16_t* stereo, std::size_t frames, std::vector<std::int16_t>& out)
{
	if (stereo) {
		in_left_.resize(frames);
		in_right_.resize(frames);
		Split(stereo, frames, in_left_.data(), in_right_.data());
	}
	out_left_.resize(OutChunkFrames);
	out_right_.resize(OutChunkFrames);
	std::size_t at = 0; // input frames taken
	for (;;) {
		const float* in[2] = {in_left_.data() + at, in_right_.data() + at};
		float* chunk[2] = {out_left_.data(), out_right_.data()};
		std::size_t used = 0;
		std::size_t made = 0;
		const soxr_error_t error =
		    soxr_process(state_, stereo ? in : nullptr, frames - at, &used, chunk, OutChunkFrames, &made);
		if (error) {
			throw std::runtime_error(std::string("resampling failed: ") + error);
		}
		const std::size_t end = out.size();
		out.resize(end + made * 2);
		Join(out_left_.data(), out_right_.data(), made, out.data() + end);
		produced_frames_ += made;
		at += used;
		if (stereo ? at == frames : made == 0) {
			return; // all taken, or drained
		}
	}
}

// What the filter holds at the current rate, pushed out; the resampler then
// starts afresh at the next rate.
void StereoResampler::Drain(std::vector<std::int16_t>& out)
{
	if (!state_) {
		return;
	}
	Run(nullptr, 0, out);
	soxr_delete(state_);
	state_ = nullptr;
}

} // namespace host
