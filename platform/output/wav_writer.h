#pragma once

#include "platform/core/sinks.h"
#include "platform/output/resampler.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace platform {

// Writes the card's output as a 16-bit stereo PCM WAV file at 48,000 Hz,
// resampled from the card's rate (which may change mid-stream). Data is
// written as it comes; Finish() (or the destructor) ends the resampler and
// fills in the header's sizes.
class WavWriter : public AudioSink {
public:
	static constexpr int Rate = 48000;

	// Throws std::runtime_error when the file cannot be created.
	explicit WavWriter(const std::filesystem::path& path);
	~WavWriter() override;

	void OnAudio(const std::int16_t* stereo, std::size_t frames, double rate_hz) override;
	// Throws std::runtime_error when the file could not be written.
	void Finish();

	std::uint64_t frames_written() const { return data_bytes_ / 4; }

private:
	static constexpr std::size_t InputBlockFrames = 4096;

	void ResampleInput();
	void WriteSamples();
	void WriteHeader(std::uint32_t data_bytes);

	std::filesystem::path path_;
	std::ofstream file_;
	StereoResampler resampler_;
	std::vector<std::int16_t> input_; // at the card's rate, not yet resampled
	double input_rate_ = 0;
	std::vector<std::int16_t> pending_;
	std::uint64_t data_bytes_ = 0;
	bool finished_ = false;
};

} // namespace platform
