#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct soxr;

namespace host {

// Converts interleaved stereo 16-bit audio from a source rate, which may
// change between calls, to a fixed output rate with libsoxr. A change of
// source rate takes effect at once, without a gap in the stream: what the
// filter holds at the old rate is drained first. It runs on the caller's
// thread: each output that resamples does so on its own worker.
class StereoResampler {
public:
	// Good, for files: flat within 0.01 dB to 90% of the card's Nyquist
	// frequency, images at least 100 dB down. Fast: 16-bit quality with a
	// short delay for the audio device.
	enum class Quality { Fast, Good };
	// Good is libsoxr's high-quality filter (its band to 91.3% of Nyquist,
	// flat within 0.01 dB) designed for 15 bits, not its usual 20: images
	// 102.6 dB down at worst against 110.4, and a final stage of 12 taps,
	// not 16 (8% fewer instructions for a whole render).
	static constexpr double GoodPrecisionBits = 15;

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
	void Start(double input_rate);
	// Resamples the input, or with no input what the filter holds, and
	// appends the result to `out`.
	void Run(const std::int16_t* stereo, std::size_t frames, std::vector<std::int16_t>& out);
	void Drain(std::vector<std::int16_t>& out);

	double output_rate_;
	Quality quality_;
	double input_rate_ = 0;
	soxr* state_ = nullptr;
	double expected_frames_ = 0; // output frames the input so far stands for
	std::size_t produced_frames_ = 0;
	// Each side on its own, as the filter takes and gives it.
	std::vector<float> in_left_;
	std::vector<float> in_right_;
	std::vector<float> out_left_;
	std::vector<float> out_right_;
};

} // namespace host
