#pragma once

#include "host/output/output_file.h"
#include "host/output/resampler.h"
#include "host/output/serial_worker.h"
#include "platform/core/sinks.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace host {

// Writes the card's output as a 16-bit stereo PCM WAV file at 48,000 Hz,
// resampled from the card's rate (which may change mid-stream). The input is
// gathered in blocks, which a worker thread of its own resamples and writes
// while the emulation goes on, or, for a caller with nothing else to do, the
// caller's thread (no hand-over between cores to pay for); Finish() waits for
// the worker, ends the resampler,
// fills in the header's sizes and gives the file its name (an OutputFile).
// Into a FIFO or device the header says the data runs as long as a WAV can
// say, as streamed WAVs do. A writer destroyed unfinished leaves nothing.
class WavWriter : public platform::AudioSink {
public:
	static constexpr int Rate = 48000;

	enum class Work { OnWorker, OnCaller };

	// Throws std::runtime_error when the file cannot be created.
	explicit WavWriter(const std::filesystem::path& path, Work work = Work::OnWorker);

	void OnAudio(const std::int16_t* stereo, std::size_t frames, double rate_hz) override;
	bool Live() const override { return false; }
	// Throws std::runtime_error when the file could not be written.
	void Finish();

	// After Finish().
	std::uint64_t frames_written() const { return data_bytes_ / 4; }

private:
	static constexpr std::size_t InputBlockFrames = 16384;
	// Blocks waiting for the worker: 256 KiB of input at most.
	static constexpr std::size_t WaitingBlocks = 4;

	void PostInput();
	// On the worker, if there is one.
	void Resample(const std::vector<std::int16_t>& block, double rate);
	void EndResampling();
	void WriteResampled();

	OutputFile file_;
	StereoResampler resampler_;
	std::vector<std::int16_t> input_;     // at the card's rate, not yet posted
	std::vector<std::int16_t> resampled_; // the worker's, at the file's rate
	std::vector<char> bytes_;             // the worker's, as written
	double input_rate_ = 0;
	std::uint64_t data_bytes_ = 0;
	bool finished_ = false;
	// Last: it ends while what its jobs use still exists. None with
	// Work::OnCaller.
	std::unique_ptr<SerialWorker> worker_;
};

} // namespace host
