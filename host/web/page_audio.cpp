/*
 * Buffers stereo samples and passes them to the page when flushed or when the rate changes.
 */
#include "host/web/page_audio.h"

#include "host/web/page_bridge.h"

namespace web {

void PageAudio::OnAudio(const std::int16_t* stereo, std::size_t frames, double rate_hz)
{
	if (rate_hz != rate_) {
		// Samples already gathered belong to the old rate.
		Flush();
		rate_ = rate_hz;
	}
	gathered_.insert(gathered_.end(), stereo, stereo + frames * 2);
}

void PageAudio::Flush()
{
	if (!gathered_.empty()) {
		qolm_play_audio(gathered_.data(), static_cast<int>(gathered_.size() / 2), rate_);
		gathered_.clear();
	}
}

} // namespace web
