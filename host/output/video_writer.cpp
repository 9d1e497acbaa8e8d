#include "host/output/video_writer.h"

#include "host/output/display_shape.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>

namespace host {
namespace {

// x264's speed and the thread counts of the encoder and the scaler are
// fixed, so the same show gives the same file on any host.
constexpr const char* Preset = "veryfast";
constexpr const char* Threads = "4";
constexpr std::int64_t AudioBitRate = 192000;
// Nominal rate for the encoder's rate control; the timestamps are exact.
constexpr AVRational NominalRate{70, 1};
// Frames and sound waiting for the worker: a few pictures' worth (each a
// copy of the frame, about 0.5 MB), enough to even out the encoder's pace.
constexpr std::size_t WorkQueueDepth = 16;
// The longest a still picture is shown before it is encoded again: 1 s.
constexpr std::int64_t MaxStillTicks = VideoWriter::TimeBase;

// The libraries' last error message: our own message says what failed,
// this says why, and nothing else reaches the terminal. The libraries log
// from the encoder's threads as well as from the worker's, so the message is
// kept under a lock.
struct LibraryError {
	std::mutex mutex;
	std::string last;
};

LibraryError& LastLibraryError()
{
	static LibraryError error;
	return error;
}

void KeepLibraryError(void* context, int level, const char* format, va_list arguments)
{
	(void)context;
	if (level > AV_LOG_ERROR) {
		return;
	}
	char text[512];
	std::vsnprintf(text, sizeof text, format, arguments);
	std::string message = text;
	while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
		message.pop_back();
	}
	LibraryError& error = LastLibraryError();
	const std::lock_guard lock(error.mutex);
	error.last = std::move(message);
}

std::string ErrorText(int error)
{
	char text[AV_ERROR_MAX_STRING_SIZE] = {};
	av_strerror(error, text, sizeof text);
	std::string result = text;
	LibraryError& library = LastLibraryError();
	const std::lock_guard lock(library.mutex);
	if (!library.last.empty()) {
		result += " (" + library.last + ")";
		library.last.clear();
	}
	return result;
}

// Instant t in ticks of a clock of `rate` per second, to the nearest tick.
std::int64_t Ticks(platform::EmuTime t, std::int64_t rate)
{
	const platform::WideInt ticks =
	    (static_cast<platform::WideInt>(t) * rate + platform::PicosPerSecond / 2) / platform::PicosPerSecond;
	return static_cast<std::int64_t>(ticks);
}

// A row with each byte repeated K times.
template <int K> void Widen(const std::uint8_t* in, std::uint8_t* out, int width)
{
	for (int x = 0; x < width; ++x, out += K) {
		for (int k = 0; k < K; ++k) {
			out[k] = in[x];
		}
	}
}

// The same for any factor; the factors of the show's modes at the common
// output sizes get a loop of their own.
void WidenRow(const std::uint8_t* in, std::uint8_t* out, int width, int factor)
{
	switch (factor) {
	case 2:
		return Widen<2>(in, out, width);
	case 3:
		return Widen<3>(in, out, width);
	case 4:
		return Widen<4>(in, out, width);
	case 5:
		return Widen<5>(in, out, width);
	default:
		for (int x = 0; x < width; ++x, out += factor) {
			std::memset(out, in[x], static_cast<std::size_t>(factor));
		}
	}
}

} // namespace

VideoWriter::VideoWriter(const std::filesystem::path& path, const VideoSettings& settings)
    : file_(path, Streams::No), resampler_(AudioRate, StereoResampler::Quality::Good), worker_(WorkQueueDepth)
{
	static std::once_flag log_callback_set;
	std::call_once(log_callback_set, [] { av_log_set_callback(KeepLibraryError); });
	const std::filesystem::path& temporary = file_.temporary_path();
	try {
		AVFormatContext* format = nullptr;
		const int allocated = avformat_alloc_output_context2(&format, nullptr, "mp4", temporary.c_str());
		format_.reset(format);
		if (allocated < 0) {
			Fail("cannot set up the MP4 writer", allocated);
		}
		// No version strings or dates: the same show gives the same bytes.
		format_->flags |= AVFMT_FLAG_BITEXACT;
		OpenVideoEncoder(settings);
		OpenAudioEncoder();
		packet_.reset(av_packet_alloc());
		if (!packet_) {
			Fail("cannot set up the MP4 writer", AVERROR(ENOMEM));
		}
		if (const int code = avio_open(&format_->pb, temporary.c_str(), AVIO_FLAG_WRITE); code < 0) {
			FailWrite(code);
		}
		AVDictionary* options = nullptr;
		// The index goes to the front at the end, so the file plays while it
		// is still being downloaded.
		av_dict_set(&options, "movflags", "+faststart", 0);
		// Edit lists (the start of the first picture, the encoders' delays)
		// in the pictures' own time base, not rounded to milliseconds.
		av_dict_set_int(&options, "movie_timescale", TimeBase, 0);
		const int code = avformat_write_header(format_.get(), &options);
		av_dict_free(&options);
		if (code < 0) {
			FailWrite(code);
		}
	} catch (...) {
		Close();
		throw;
	}
}

VideoWriter::~VideoWriter()
{
	worker_.Stop();
	Close();
}

void VideoWriter::OpenVideoEncoder(const VideoSettings& settings)
{
	const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
	if (!codec) {
		throw std::runtime_error("cannot open the H.264 encoder: libavcodec has no libx264");
	}
	video_.reset(avcodec_alloc_context3(codec));
	picture_.reset(av_frame_alloc());
	enlarged_.reset(av_frame_alloc());
	converted_.reset(av_frame_alloc());
	if (!video_ || !picture_ || !enlarged_ || !converted_) {
		Fail("cannot open the H.264 encoder", AVERROR(ENOMEM));
	}
	video_->width = settings.width;
	video_->height = settings.height;
	video_->pix_fmt = AV_PIX_FMT_YUV420P;
	video_->time_base = AVRational{1, TimeBase};
	video_->framerate = NominalRate;
	video_->sample_aspect_ratio = AVRational{1, 1};
	video_->color_range = AVCOL_RANGE_MPEG;
	video_->colorspace = AVCOL_SPC_BT709;
	video_->color_primaries = AVCOL_PRI_BT709;
	video_->color_trc = AVCOL_TRC_BT709;
	if (format_->oformat->flags & AVFMT_GLOBALHEADER) {
		video_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
	}
	AVDictionary* options = nullptr;
	av_dict_set(&options, "preset", Preset, 0);
	av_dict_set_int(&options, "crf", settings.crf, 0);
	av_dict_set(&options, "threads", Threads, 0);
	const int code = avcodec_open2(video_.get(), codec, &options);
	av_dict_free(&options);
	if (code < 0) {
		Fail("cannot open the H.264 encoder", code);
	}
	video_stream_ = avformat_new_stream(format_.get(), nullptr);
	if (!video_stream_) {
		Fail("cannot open the H.264 encoder", AVERROR(ENOMEM));
	}
	video_stream_->time_base = video_->time_base;
	avcodec_parameters_from_context(video_stream_->codecpar, video_.get());

	picture_->format = video_->pix_fmt;
	picture_->width = video_->width;
	picture_->height = video_->height;
	if (const int alloc = av_frame_get_buffer(picture_.get(), 0); alloc < 0) {
		Fail("cannot open the H.264 encoder", alloc);
	}
	// Black around the 4:3 rectangle (and before the first frame).
	std::memset(picture_->data[0], 16, static_cast<std::size_t>(picture_->linesize[0]) * picture_->height);
	for (int plane = 1; plane <= 2; ++plane) {
		std::memset(picture_->data[plane], 128,
		            static_cast<std::size_t>(picture_->linesize[plane]) * picture_->height / 2);
	}
}

void VideoWriter::OpenAudioEncoder()
{
	const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
	if (!codec) {
		throw std::runtime_error("cannot open the AAC encoder: libavcodec has none");
	}
	audio_.reset(avcodec_alloc_context3(codec));
	sound_.reset(av_frame_alloc());
	if (!audio_ || !sound_) {
		Fail("cannot open the AAC encoder", AVERROR(ENOMEM));
	}
	audio_->sample_fmt = AV_SAMPLE_FMT_FLTP;
	audio_->sample_rate = AudioRate;
	audio_->time_base = AVRational{1, AudioRate};
	audio_->bit_rate = AudioBitRate;
	av_channel_layout_default(&audio_->ch_layout, 2);
	if (format_->oformat->flags & AVFMT_GLOBALHEADER) {
		audio_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
	}
	if (const int code = avcodec_open2(audio_.get(), codec, nullptr); code < 0) {
		Fail("cannot open the AAC encoder", code);
	}
	audio_stream_ = avformat_new_stream(format_.get(), nullptr);
	if (!audio_stream_) {
		Fail("cannot open the AAC encoder", AVERROR(ENOMEM));
	}
	audio_stream_->time_base = audio_->time_base;
	avcodec_parameters_from_context(audio_stream_->codecpar, audio_.get());

	// The resampler gives interleaved 16-bit samples; the encoder takes
	// planar floats.
	SwrContext* converter = nullptr;
	const int allocated = swr_alloc_set_opts2(&converter, &audio_->ch_layout, AV_SAMPLE_FMT_FLTP, AudioRate,
	                                          &audio_->ch_layout, AV_SAMPLE_FMT_S16, AudioRate, 0, nullptr);
	converter_.reset(converter);
	if (allocated < 0) {
		Fail("cannot open the AAC encoder", allocated);
	}
	if (const int code = swr_init(converter_.get()); code < 0) {
		Fail("cannot open the AAC encoder", code);
	}
}

void VideoWriter::OnFrame(const platform::Frame& frame)
{
	if (finished_ || frame.width <= 0 || frame.height <= 0 ||
	    frame.rgb.size() != static_cast<std::size_t>(frame.width) * frame.height * 3) {
		return;
	}
	const std::int64_t pts = Ticks(frame.time, TimeBase);
	// The same picture number, or a picture formed anew with the same pixels.
	const bool still = (frame.picture != 0 && frame.picture == source_picture_) ||
	                   (frame.width == source_width_ && frame.height == source_height_ && frame.rgb == source_rgb_);
	if (picture_held_) {
		if (pts <= held_pts_) {
			return; // two frames within one tick: the first one stands
		}
		// A still picture lasts on as one encoded picture, sent again after
		// MaxStillTicks so that players and seeking find it soon.
		if (still && pts - held_pts_ < MaxStillTicks) {
			source_picture_ = frame.picture;
			return;
		}
		worker_.Post([this, held = held_pts_, pts] { SendPicture(held, pts); });
	}
	source_picture_ = frame.picture;
	if (!still) {
		source_width_ = frame.width;
		source_height_ = frame.height;
		source_rgb_ = frame.rgb;
		worker_.Post([this, frame] { ConvertPicture(frame); });
	}
	held_pts_ = pts;
	picture_held_ = true;
}

// The picture's colours are converted at its own size, then each pixel
// becomes a block of whole pixels and the result is smoothed down to the
// 4:3 rectangle: conversion and smoothing are both linear, so converting
// first gives the same picture for a fraction of the work.
void VideoWriter::ConvertPicture(const platform::Frame& frame)
{
	const bool new_size = frame.width != converted_->width || frame.height != converted_->height;
	const PictureRect rect = FourByThreeRect(video_->width, video_->height, 2);
	if (new_size) {
		OpenConverters(frame, rect);
	}
	const std::uint8_t* rgb = frame.rgb.data();
	const int rgb_stride = frame.width * 3;
	if (const int code =
	        sws_scale(colours_.get(), &rgb, &rgb_stride, 0, frame.height, converted_->data, converted_->linesize);
	    code < 0) {
		Fail("cannot scale the picture", code);
	}
	Enlarge();

	if (const int code = av_frame_make_writable(picture_.get()); code < 0) {
		Fail("cannot scale the picture", code);
	}
	// The scaler writes the 4:3 rectangle of the picture through a view of
	// its buffers.
	const ffmpeg::FramePtr view(av_frame_clone(picture_.get()));
	if (!view) {
		Fail("cannot scale the picture", AVERROR(ENOMEM));
	}
	for (int plane = 0; plane < 3; ++plane) {
		const int shift = plane == 0 ? 0 : 1;
		view->data[plane] += static_cast<std::ptrdiff_t>(rect.y >> shift) * view->linesize[plane] + (rect.x >> shift);
	}
	view->width = rect.width;
	view->height = rect.height;
	const int code = sws_scale_frame(scaler_.get(), view.get(), enlarged_.get());
	if (code < 0) {
		Fail("cannot scale the picture", code);
	}
}

// For a picture of a new size: its colour conversion (full-range RGB to
// limited-range BT.709, as the stream is tagged, at the picture's own size),
// the enlarged picture, the smallest whole-pixel enlargement that covers the
// rectangle, and the bilinear scaler from it to the rectangle, in slices on
// the encoder's number of threads.
void VideoWriter::OpenConverters(const platform::Frame& frame, const PictureRect& rect)
{
	colours_.reset(sws_getContext(frame.width, frame.height, AV_PIX_FMT_RGB24, frame.width, frame.height,
	                              AV_PIX_FMT_YUV444P, SWS_POINT, nullptr, nullptr, nullptr));
	if (!colours_) {
		Fail("cannot scale the picture", AVERROR(ENOMEM));
	}
	sws_setColorspaceDetails(colours_.get(), sws_getCoefficients(SWS_CS_DEFAULT), 1, sws_getCoefficients(SWS_CS_ITU709),
	                         0, 0, 1 << 16, 1 << 16);
	AllocatePlanes(converted_.get(), frame.width, frame.height);
	const int width = frame.width * WholeFactor(rect.width, frame.width);
	const int height = frame.height * WholeFactor(rect.height, frame.height);
	AllocatePlanes(enlarged_.get(), width, height);

	scaler_.reset(sws_alloc_context());
	if (!scaler_) {
		Fail("cannot scale the picture", AVERROR(ENOMEM));
	}
	av_opt_set_int(scaler_.get(), "srcw", width, 0);
	av_opt_set_int(scaler_.get(), "srch", height, 0);
	av_opt_set_pixel_fmt(scaler_.get(), "src_format", AV_PIX_FMT_YUV444P, 0);
	av_opt_set_int(scaler_.get(), "dstw", rect.width, 0);
	av_opt_set_int(scaler_.get(), "dsth", rect.height, 0);
	av_opt_set_pixel_fmt(scaler_.get(), "dst_format", AV_PIX_FMT_YUV420P, 0);
	av_opt_set_int(scaler_.get(), "sws_flags", SWS_BILINEAR, 0);
	av_opt_set(scaler_.get(), "threads", Threads, 0);
	if (const int code = sws_init_context(scaler_.get(), nullptr, nullptr); code < 0) {
		Fail("cannot scale the picture", code);
	}
}

void VideoWriter::AllocatePlanes(AVFrame* frame, int width, int height)
{
	av_frame_unref(frame);
	frame->format = AV_PIX_FMT_YUV444P;
	frame->width = width;
	frame->height = height;
	if (const int code = av_frame_get_buffer(frame, 0); code < 0) {
		Fail("cannot scale the picture", code);
	}
}

// Each pixel of the converted picture becomes a block of whole pixels.
void VideoWriter::Enlarge()
{
	const int kx = enlarged_->width / converted_->width;
	const int ky = enlarged_->height / converted_->height;
	const auto row_bytes = static_cast<std::size_t>(enlarged_->width);
	for (int plane = 0; plane < 3; ++plane) {
		const std::ptrdiff_t stride = enlarged_->linesize[plane];
		for (int y = 0; y < converted_->height; ++y) {
			const std::uint8_t* in =
			    converted_->data[plane] + static_cast<std::ptrdiff_t>(y) * converted_->linesize[plane];
			std::uint8_t* row = enlarged_->data[plane] + static_cast<std::ptrdiff_t>(y) * ky * stride;
			WidenRow(in, row, converted_->width, kx);
			for (int k = 1; k < ky; ++k) {
				std::memcpy(row + k * stride, row, row_bytes);
			}
		}
	}
}

void VideoWriter::SendPicture(std::int64_t pts, std::int64_t next_pts)
{
	picture_->pts = pts;
	durations_[pts] = next_pts - pts;
	Send(video_.get(), video_stream_, picture_.get());
}

void VideoWriter::OnAudio(const std::int16_t* stereo, std::size_t frames, double rate_hz)
{
	if (finished_) {
		return;
	}
	worker_.Post([this, samples = std::vector<std::int16_t>(stereo, stereo + frames * 2), rate_hz] {
		resampler_.Process(samples.data(), samples.size() / 2, rate_hz, pcm_);
		EncodeSound(false);
	});
}

// Whole encoder frames of sound, and with `to_the_end` the short rest too.
void VideoWriter::EncodeSound(bool to_the_end)
{
	const auto frame_size = static_cast<std::size_t>(audio_->frame_size);
	std::size_t done = 0;
	for (;;) {
		const std::size_t left = pcm_.size() / 2 - done;
		const std::size_t count = std::min(left, frame_size);
		if (count == 0 || (count < frame_size && !to_the_end)) {
			break;
		}
		av_frame_unref(sound_.get());
		sound_->format = audio_->sample_fmt;
		sound_->sample_rate = AudioRate;
		sound_->nb_samples = static_cast<int>(count);
		av_channel_layout_copy(&sound_->ch_layout, &audio_->ch_layout);
		if (const int code = av_frame_get_buffer(sound_.get(), 0); code < 0) {
			Fail("cannot encode the sound", code);
		}
		const auto* in = reinterpret_cast<const std::uint8_t*>(pcm_.data() + done * 2);
		if (const int code = swr_convert(converter_.get(), sound_->data, sound_->nb_samples, &in, sound_->nb_samples);
		    code < 0) {
			Fail("cannot encode the sound", code);
		}
		sound_->pts = samples_sent_;
		samples_sent_ += sound_->nb_samples;
		done += count;
		Send(audio_.get(), audio_stream_, sound_.get());
	}
	pcm_.erase(pcm_.begin(), pcm_.begin() + static_cast<std::ptrdiff_t>(done * 2));
}

// Hands a frame (or, for none, the end) to an encoder and writes what
// comes out.
void VideoWriter::Send(AVCodecContext* codec, AVStream* stream, const AVFrame* frame)
{
	if (const int code = avcodec_send_frame(codec, frame); code < 0) {
		Fail(codec == video_.get() ? "cannot encode the picture" : "cannot encode the sound", code);
	}
	for (;;) {
		const int code = avcodec_receive_packet(codec, packet_.get());
		if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) {
			return;
		}
		if (code < 0) {
			Fail(codec == video_.get() ? "cannot encode the picture" : "cannot encode the sound", code);
		}
		if (codec == video_.get()) {
			if (const auto it = durations_.find(packet_->pts); it != durations_.end()) {
				packet_->duration = it->second;
				durations_.erase(it);
			}
			// The file's track lasts from the first packet's decoding time to
			// the end of the last one in decoding order, and its pictures are
			// shown that first packet's reordering delay later. Pictures come
			// out reordered, so the last packet may be one shown earlier: each
			// packet of the end is given the length that makes the track end
			// where the last picture does (only the last one's counts).
			if (!dts_delay_) {
				dts_delay_ = packet_->pts - packet_->dts;
			}
			if (frame == nullptr) {
				packet_->duration = std::max(packet_->duration, end_pts_ - *dts_delay_ - packet_->dts);
			}
		}
		av_packet_rescale_ts(packet_.get(), codec->time_base, stream->time_base);
		packet_->stream_index = stream->index;
		if (const int written = av_interleaved_write_frame(format_.get(), packet_.get()); written < 0) {
			FailWrite(written);
		}
	}
}

void VideoWriter::Finish(platform::EmuTime end)
{
	if (finished_) {
		return;
	}
	try {
		worker_.Drain();
		// The sound ends where the pictures end.
		resampler_.Flush(pcm_);
		const std::int64_t wanted = Ticks(end, AudioRate) - samples_sent_;
		pcm_.resize(static_cast<std::size_t>(std::max<std::int64_t>(0, wanted)) * 2, 0);
		EncodeSound(true);
		Send(audio_.get(), audio_stream_, nullptr);
		end_pts_ = std::max(Ticks(end, TimeBase), held_pts_ + 1);
		if (picture_held_) {
			SendPicture(held_pts_, end_pts_);
			picture_held_ = false;
		}
		Send(video_.get(), video_stream_, nullptr);
		if (const int code = av_write_trailer(format_.get()); code < 0) {
			FailWrite(code);
		}
		if (const int code = avio_closep(&format_->pb); code < 0) {
			FailWrite(code);
		}
		file_.Commit();
	} catch (...) {
		Close();
		throw;
	}
	finished_ = true;
	Close();
}

void VideoWriter::Fail(const char* what, int error) const
{
	throw std::runtime_error(std::string(what) + ": " + ErrorText(error));
}

void VideoWriter::FailWrite(int error) const
{
	throw std::runtime_error("cannot write " + file_.target().string() + ": " + ErrorText(error));
}

// Frees everything; a file that did not get its final name is closed, then
// removed.
void VideoWriter::Close()
{
	if (format_ && format_->pb) {
		avio_closep(&format_->pb);
	}
	if (!finished_) {
		file_.Abandon();
	}
	scaler_.reset();
	colours_.reset();
	converter_.reset();
	picture_.reset();
	enlarged_.reset();
	converted_.reset();
	sound_.reset();
	packet_.reset();
	video_.reset();
	audio_.reset();
	format_.reset();
}

} // namespace host
