/*
 * Deleters through which the unique_ptr owners hand FFmpeg objects back to the library function
 * that frees each kind.
 */
#include "host/output/ffmpeg_handles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace host::ffmpeg {

void FreeFormat::operator()(AVFormatContext* format) const
{
	// Freeing the context does not close its I/O, so that goes first, while `pb` can still be
	// read.
	if (format->pb) {
		avio_closep(&format->pb);
	}
	avformat_free_context(format);
}

void FreeCodec::operator()(AVCodecContext* codec) const
{
	avcodec_free_context(&codec);
}

void FreeFrame::operator()(AVFrame* frame) const
{
	av_frame_free(&frame);
}

void FreePacket::operator()(AVPacket* packet) const
{
	av_packet_free(&packet);
}

void FreeScaler::operator()(SwsContext* scaler) const
{
	sws_freeContext(scaler);
}

void FreeSampleConverter::operator()(SwrContext* converter) const
{
	swr_free(&converter);
}

} // namespace host::ffmpeg
