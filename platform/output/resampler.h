#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

typedef struct SRC_STATE_tag SRC_STATE;

namespace platform {

// Converts interleaved stereo 16-bit audio from a source rate, which may
// change between calls, to a fixed output rate with libsamplerate. A change
// of source rate takes effect at once, without a gap in the stream.
class StereoResampler {
public:
	enum class Quality { kFast, kGood };

	StereoResampler(double output_rate, Quality quality);
	~StereoResampler();
	StereoResampler(const StereoResampler&) = delete;
	StereoResampler& operator=(const StereoResampler&) = delete;

	double output_rate() const { return output_rate_; }

	// Appends the output for `frames` input frames to `out`.
	void Process(const std::int16_t* stereo, std::size_t frames, double input_rate, std::vector<std::int16_t>& out);
	// Ends the input: appends what the filter still holds, so that the whole
	// output is as long as the whole input.
	void Flush(std::vector<std::int16_t>& out);

private:
	void Run(const float* input, std::size_t frames, std::vector<std::int16_t>& out);

	double output_rate_;
	double input_rate_ = 0;
	SRC_STATE* state_ = nullptr;
	double expected_frames_ = 0; // output frames the input so far stands for
	std::size_t produced_frames_ = 0;
	std::vector<float> in_buffer_;
	std::vector<float> out_buffer_;
};

} // namespace platform
