#include "host/web/page_pacer.h"

#include "host/kit/key_press.h"
#include "host/web/key_codes.h"
#include "host/web/page_bridge.h"

#include <algorithm>
#include <cmath>

namespace web {
namespace {
constexpr int KeyPress = 1;
// While the page is hidden it wakes the show when it comes back; this only
// bounds the wait.
constexpr int HiddenWaitMs = 1000;
} // namespace

platform::EmuTime PagePacer::PictureDue() const
{
	const platform::EmuTime latest = frames_.LatestUnshown();
	if (latest == Never) {
		return Never;
	}
	const platform::EmuTime gap_ends = last_picture_ + PictureGap;
	return latest >= gap_ends ? latest : gap_ends + PictureWait;
}

platform::EmuTime PagePacer::NextEventTime() const
{
	const platform::EmuTime step = sound_played_ ? std::min(next_, last_step_ + KeyGap) : next_;
	return std::min(step, PictureDue());
}

void PagePacer::RunEvent(platform::EmuTime at)
{
	const bool sound_plays = WaitUntilDue(at);
	last_step_ = at;
	TakeKeys();
	// Steps for sound and keys show no picture before its time: each costs
	// the page a frame.
	const bool picture = at >= PictureDue();
	if (picture) {
		frames_.Show();
		last_picture_ = at;
	}
	qolm_show_time(platform::ToSeconds(at));
	// Steps for pictures and keys in between leave the sound gathering, but
	// a piece due within a display frame goes with a picture, which saves
	// a wake.
	if (!sound_plays || !sound_played_ || at >= next_ || (picture && next_ - at <= PictureGap)) {
		audio_.Flush();
		next_ = at + (sound_plays ? SoundPiece : IdlePeriod);
	}
	sound_played_ = sound_plays;
}

bool PagePacer::WaitUntilDue(platform::EmuTime at)
{
	for (;;) {
		while (qolm_page_hidden()) {
			qolm_wait(HiddenWaitMs);
			pace_.Restart();
		}
		if (const int epoch = qolm_clock_epoch(); epoch != epoch_) {
			epoch_ = epoch;
			pace_.Restart();
		}
		const bool sound_plays = qolm_sound_plays() != 0;
		const double wait = pace_.SecondsUntilDue(at, qolm_host_seconds());
		const long ms = std::lround(wait * 1000.0);
		if (ms <= 0 || !qolm_wait(static_cast<int>(ms))) {
			return sound_plays;
		}
		if (!sound_plays && !qolm_page_hidden()) {
			pace_.Restart();
			pace_.SecondsUntilDue(at, qolm_host_seconds());
			// Sound that started meanwhile is handed over from this step.
			return qolm_sound_plays() != 0;
		}
	}
}

void PagePacer::TakeKeys()
{
	char code[32];
	while (const int event = qolm_next_key(code, sizeof code)) {
		if (const std::optional<frontends::Set1Code> key = Set1CodeForDomCode(code)) {
			frontends::SendKey(keyboard_, *key, event == KeyPress);
		}
	}
}

} // namespace web
