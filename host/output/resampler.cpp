#include "host/output/resampler.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace platform {
namespace {

constexpr std::size_t OutChunkFrames = 4096;
// Blocks from this size resample their channels side by side; smaller ones
// are not worth the hand-over to the worker.
constexpr std::size_t ParallelFrames = 4096;

// Resamples `frames` mono frames (or, with no input, drains the filter) and
// appends the result to `out`.
void RunChannel(soxr* state, const std::int16_t* input, std::size_t frames, std::vector<std::int16_t>& out)
{
	do {
		const std::size_t at = out.size();
		out.resize(at + OutChunkFrames);
		std::size_t used = 0;
		std::size_t made = 0;
		const soxr_error_t error = soxr_process(state, input, frames, &used, out.data() + at, OutChunkFrames, &made);
		out.resize(at + made);
		if (error) {
			throw std::runtime_error(std::string("resampling failed: ") + error);
		}
		if (input) {
			input += used;
		}
		frames -= used;
		if (!input && made == 0) {
			return; // drained
		}
	} while (frames > 0 || !input);
}

} // namespace

StereoResampler::StereoResampler(double output_rate, Quality quality)
    : output_rate_(output_rate), quality_(quality), right_worker_(1)
{
}

StereoResampler::~StereoResampler()
{
	for (Channel& c : channels_) {
		soxr_delete(c.state);
	}
}

void StereoResampler::Start(double input_rate)
{
	// No dither: the output is a pure function of the input.
	soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
	io.flags |= SOXR_NO_DITHER;
	const soxr_quality_spec_t quality = soxr_quality_spec(quality_ == Quality::Good ? SOXR_HQ : SOXR_LQ, 0);
	const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
	for (Channel& c : channels_) {
		soxr_error_t error = nullptr;
		c.state = soxr_create(input_rate, output_rate_, 1, &error, &io, &quality, &runtime);
		if (!c.state) {
			throw std::runtime_error(std::string("cannot create the resampler: ") + (error ? error : "?"));
		}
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
	auto run = [stereo, frames](Channel& c, std::size_t side) {
		c.output.clear();
		if (!stereo) {
			RunChannel(c.state, nullptr, 0, c.output);
			return;
		}
		c.input.resize(frames);
		for (std::size_t n = 0; n < frames; ++n) {
			c.input[n] = stereo[2 * n + side];
		}
		RunChannel(c.state, c.input.data(), frames, c.output);
	};
	Channel& left = channels_[0];
	Channel& right = channels_[1];
	if (stereo && frames >= ParallelFrames) {
		right_worker_.Post([&] { run(right, 1); });
		try {
			run(left, 0);
		} catch (...) {
			right_worker_.Drain(); // the right side's job uses what is here
			throw;
		}
		right_worker_.Drain();
	} else {
		run(left, 0);
		run(right, 1);
	}
	// Both channels' resamplers are alike and have had the same input: they
	// give the same number of frames.
	const std::size_t made = std::min(left.output.size(), right.output.size());
	const std::size_t at = out.size();
	out.resize(at + made * 2);
	for (std::size_t n = 0; n < made; ++n) {
		out[at + 2 * n] = left.output[n];
		out[at + 2 * n + 1] = right.output[n];
	}
	produced_frames_ += made;
}

// What the filters hold at the current rate, pushed out; the resampler then
// starts afresh at the next rate.
void StereoResampler::Drain(std::vector<std::int16_t>& out)
{
	if (!channels_[0].state) {
		return;
	}
	Run(nullptr, 0, out);
	for (Channel& c : channels_) {
		soxr_delete(c.state);
		c.state = nullptr;
	}
}

} // namespace platform
