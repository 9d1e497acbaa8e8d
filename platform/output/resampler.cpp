/*
 * Feeds stereo samples as floats through one libsamplerate state and appends the converted samples
 * to the caller's vector. Process adds up how many output frames the input is worth; Flush pushes
 * silence until that many have come out, then resets for a new stream. Both use Run, which divides
 * by the input rate and so needs it set first.
 */
#include "platform/output/resampler.h"

#include <samplerate.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace platform {
namespace {
constexpr std::size_t kOutChunkFrames = 4096;
}

StereoResampler::StereoResampler(double output_rate, Quality quality) : output_rate_(output_rate)
{
	int error = 0;
	state_ = src_new(quality == Quality::kGood ? SRC_SINC_MEDIUM_QUALITY : SRC_SINC_FASTEST, 2, &error);
	if (!state_) {
		throw std::runtime_error(std::string("cannot create the resampler: ") + src_strerror(error));
	}
	out_buffer_.resize(kOutChunkFrames * 2);
}

StereoResampler::~StereoResampler()
{
	src_delete(state_);
}

void StereoResampler::Process(const std::int16_t* stereo, std::size_t frames, double input_rate,
                              std::vector<std::int16_t>& out)
{
	if (frames == 0 || input_rate <= 0) {
		return;
	}
	// Setting the ratio explicitly makes it jump; src_process alone would glide from the old ratio
	// to the new one across the block.
	if (input_rate != input_rate_) {
		input_rate_ = input_rate;
		src_set_ratio(state_, output_rate_ / input_rate_);
	}
	in_buffer_.resize(frames * 2);
	src_short_to_float_array(stereo, in_buffer_.data(), static_cast<int>(frames * 2));
	// Kept as a double so that fractions add up over calls: 441 frames at 44,100 Hz add 480 at
	// 48,000 Hz.
	expected_frames_ += static_cast<double>(frames) * output_rate_ / input_rate_;
	Run(in_buffer_.data(), frames, out);
}

void StereoResampler::Flush(std::vector<std::int16_t>& out)
{
	if (input_rate_ > 0) {
		// The filter holds back its look-ahead; silence pushes the last of
		// the input through, and the output is cut to the input's length.
		const auto wanted = static_cast<std::size_t>(std::llround(expected_frames_));
		// A size in samples, two per frame: 480 wanted and 400 produced leave room for 160 more.
		// The min keeps the unsigned subtraction from wrapping when more has come out than was
		// wanted.
		const std::size_t target = out.size() + (wanted - std::min(wanted, produced_frames_)) * 2;
		const std::vector<float> silence(512 * 2, 0.0f);
		for (int i = 0; i < 64 && out.size() < target; ++i) {
			Run(silence.data(), 512, out);
		}
		out.resize(std::min(out.size(), target));
	}
	src_reset(state_);
	input_rate_ = 0;
	expected_frames_ = 0;
	produced_frames_ = 0;
}

void StereoResampler::Run(const float* input, std::size_t frames, std::vector<std::int16_t>& out)
{
	SRC_DATA data{};
	data.data_in = input;
	data.input_frames = static_cast<long>(frames);
	data.src_ratio = output_rate_ / input_rate_;
	// One call can fill the output chunk before it has used up the input, so the rest is offered
	// again.
	for (;;) {
		data.data_out = out_buffer_.data();
		data.output_frames = static_cast<long>(kOutChunkFrames);
		if (const int error = src_process(state_, &data); error != 0) {
			throw std::runtime_error(std::string("resampling failed: ") + src_strerror(error));
		}
		const std::size_t produced = static_cast<std::size_t>(data.output_frames_gen) * 2;
		produced_frames_ += static_cast<std::size_t>(data.output_frames_gen);
		const std::size_t old_size = out.size();
		out.resize(old_size + produced);
		src_float_to_short_array(out_buffer_.data(), out.data() + old_size, static_cast<int>(produced));
		data.data_in += data.input_frames_used * 2;
		data.input_frames -= data.input_frames_used;
		if (data.input_frames == 0) {
			return;
		}
	}
}

} // namespace platform
