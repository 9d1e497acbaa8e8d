#pragma once

// Owners of FFmpeg's objects: each frees its object with the library's own
// function when it goes, so no path through the video writer leaks one.

#include <memory>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;
struct SwsContext;

namespace host::ffmpeg {

struct FreeFormat {
	// Closes the file first, if it is open.
	void operator()(AVFormatContext* format) const;
};
struct FreeCodec {
	void operator()(AVCodecContext* codec) const;
};
struct FreeFrame {
	void operator()(AVFrame* frame) const;
};
struct FreePacket {
	void operator()(AVPacket* packet) const;
};
struct FreeScaler {
	void operator()(SwsContext* scaler) const;
};
struct FreeSampleConverter {
	void operator()(SwrContext* converter) const;
};

using FormatPtr = std::unique_ptr<AVFormatContext, FreeFormat>;
using CodecPtr = std::unique_ptr<AVCodecContext, FreeCodec>;
using FramePtr = std::unique_ptr<AVFrame, FreeFrame>;
using PacketPtr = std::unique_ptr<AVPacket, FreePacket>;
using ScalerPtr = std::unique_ptr<SwsContext, FreeScaler>;
using SampleConverterPtr = std::unique_ptr<SwrContext, FreeSampleConverter>;

} // namespace host::ffmpeg
