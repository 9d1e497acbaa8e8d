#include "host/output/resampler.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace host {
namespace {

constexpr std::size_t OutChunkFrames = 4096;

} // namespace

StereoResampler::StereoResampler(double output_rate, Quality quality) : output_rate_(output_rate), quality_(quality) {}

StereoResampler::~StereoResampler()
{
	soxr_delete(state_);
}

void StereoResampler::Start(double input_rate)
{
	// No dither: the output is a pure function of the input.
	soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
	io.flags |= SOXR_NO_DITHER;
	const soxr_quality_spec_t quality = soxr_quality_spec(quality_ == Quality::Good ? SOXR_HQ : SOXR_LQ, 0);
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
	do {
		const std::size_t at = out.size();
		out.resize(at + OutChunkFrames * 2);
		std::size_t used = 0;
		std::size_t made = 0;
		const soxr_error_t error = soxr_process(state_, stereo, frames, &used, out.data() + at, OutChunkFrames, &made);
		out.resize(at + made * 2);
		produced_frames_ += made;
		if (error) {
			throw std::runtime_error(std::string("resampling failed: ") + error);
		}
		if (stereo) {
			stereo += used * 2;
		}
		frames -= used;
		if (!stereo && made == 0) {
			return; // drained
		}
	} while (frames > 0 || !stereo);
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
