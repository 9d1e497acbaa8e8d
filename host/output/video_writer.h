#pragma once

#include "host/output/display_shape.h"
#include "host/output/ffmpeg_handles.h"
#include "host/output/output_file.h"
#include "host/output/resampler.h"
#include "host/output/serial_worker.h"
#include "platform/core/sinks.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVStream;

namespace host {

struct VideoSettings {
	int width = 1440;  // even
	int height = 1080; // even
	int crf = 18;      // x264's constant quality, 0 (lossless) to 51
};

// Encodes the show to an MP4 file: H.264 pictures and AAC sound at 48,000 Hz
// stereo, through FFmpeg's libraries.
//
// Pictures are scaled to a 4:3 rectangle of the output size with sharp
// pixels: enlarged by whole pixels, then smoothed down the small rest of the
// way, as the window does. Each frame is shown from the instant it was
// formed until the next one (variable frame rate in a 90 kHz time base), so
// the 60 and 70 Hz modes both keep their own timing. A frame that shows the
// same picture as the one before extends it (the still holds of the show are
// one encoded picture a second), so only a change costs an encoded picture.
// The sound is
// resampled from the card's rate as the WAV writer does; sample n is emulated
// time n / 48000 s, so picture and sound share one clock.
//
// Converting and encoding run on a thread of their own, in the order the
// frames and the sound came, while the machine goes on; the caller's thread
// only decides which frames are new pictures. A failure there is thrown by a
// later call.
//
// The file is an OutputFile: written under a temporary name beside the
// final one, it gets its final name only when Finish() succeeds; otherwise
// it is removed. It cannot go to a FIFO or device: the index is written at
// the end, at the front.
class VideoWriter : public platform::FrameSink, public platform::AudioSink {
public:
	static constexpr int AudioRate = 48000;
	static constexpr int TimeBase = 90000; // video ticks per second

	// Throws std::runtime_error when an encoder cannot be opened or the file
	// cannot be created.
	VideoWriter(const std::filesystem::path& path, const VideoSettings& settings);
	~VideoWriter() override;
	VideoWriter(const VideoWriter&) = delete;
	VideoWriter& operator=(const VideoWriter&) = delete;

	void OnFrame(const platform::Frame& frame) override;
	void OnAudio(const std::int16_t* stereo, std::size_t frames, double rate_hz) override;

	// Ends the recording at `end`: the last picture lasts until then and the
	// sound is cut or filled with silence to end there too. Then the file
	// gets its final name. Throws std::runtime_error when writing failed.
	void Finish(platform::EmuTime end);

private:
	void OpenVideoEncoder(const VideoSettings& settings);
	void OpenAudioEncoder();
	void ConvertPicture(const platform::Frame& frame);
	void OpenConverters(const platform::Frame& frame, const PictureRect& rect);
	void AllocatePlanes(AVFrame* frame, int width, int height);
	void Enlarge();
	void SendPicture(std::int64_t pts, std::int64_t next_pts);
	void EncodeSound(bool to_the_end);
	void Send(AVCodecContext* codec, AVStream* stream, const AVFrame* frame);
	[[noreturn]] void Fail(const char* what, int error) const;
	[[noreturn]] void FailWrite(int error) const;
	void Close();

	OutputFile file_;
	ffmpeg::FormatPtr format_;
	ffmpeg::CodecPtr video_;
	ffmpeg::CodecPtr audio_;
	AVStream* video_stream_ = nullptr; // owned by format_
	AVStream* audio_stream_ = nullptr;
	ffmpeg::FramePtr picture_;
	ffmpeg::FramePtr sound_;
	ffmpeg::FramePtr converted_; // the picture in YUV 4:4:4 at its own size
	ffmpeg::FramePtr enlarged_;  // the same enlarged by whole pixels
	ffmpeg::PacketPtr packet_;
	ffmpeg::ScalerPtr colours_; // RGB to YUV 4:4:4
	ffmpeg::ScalerPtr scaler_;  // enlarged 4:4:4 to the rectangle in 4:2:0
	ffmpeg::SampleConverterPtr converter_;
	bool finished_ = false;

	// On the caller's thread: the picture waiting to be encoded until the
	// next frame gives its duration, and what it was made from.
	bool picture_held_ = false;
	std::int64_t held_pts_ = 0;
	std::uint64_t source_picture_ = 0;
	int source_width_ = 0;
	int source_height_ = 0;
	std::vector<std::uint8_t> source_rgb_;

	// On the worker's thread, with all of the above that FFmpeg owns.
	std::map<std::int64_t, std::int64_t> durations_; // by pts, until the packet comes out
	std::int64_t end_pts_ = 0;                       // where the last picture ends, once known
	std::optional<std::int64_t> dts_delay_;          // the first packet's pts - dts

	StereoResampler resampler_;
	std::vector<std::int16_t> pcm_; // resampled, not yet encoded
	std::int64_t samples_sent_ = 0;

	SerialWorker worker_;
};

} // namespace host
