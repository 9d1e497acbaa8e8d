#pragma once

#include "host/kit/pace_keeper.h"
#include "host/web/canvas_frames.h"
#include "host/web/page_audio.h"
#include "platform/core/io_device.h"
#include "platform/core/keyboard.h"

namespace web {

// A timed device on the PC's clock that holds emulated time to the page's
// pacing clock: at each step it waits (the browser runs meanwhile) until the
// step's instant is due, then takes the page's key events to the emulated
// keyboard, has the page show the latest picture and hands it the sound.
//
// Each wake of the browser's thread costs, so steps come only when needed:
// at a new picture (at most one a display frame), while sound plays at
// each piece of it and at least every KeyGap, and otherwise every
// IdlePeriod. A key or a change of the page ends the wait at once. With no
// sound playing, nothing is lost by then going on from that instant (no
// picture changed since the last step), so the pace starts again there and
// the key takes effect without delay. While sound plays its queue must stay
// even, so a key waits for the step (at most KeyGap). While the page is
// hidden the show waits; when the pacing clock changes, stood still or fell
// far behind, the pace starts again from that instant instead of racing to
// catch up.
class PagePacer : public platform::TimedDevice {
public:
	// A picture is shown at most once a display frame: one formed sooner
	// after the last step waits up to PictureWait for a newer one, so that
	// frames faster than the display (the 70 Hz modes) are shown evenly,
	// every second one, instead of one in six dropped at random.
	static constexpr platform::EmuTime PictureGap = 16 * platform::PicosPerMilli;
	static constexpr platform::EmuTime PictureWait = 15 * platform::PicosPerMilli;
	static constexpr platform::EmuTime IdlePeriod = 1000 * platform::PicosPerMilli;
	// Sound is handed over in pieces of this length: each piece costs the
	// page a buffer and a source node.
	static constexpr platform::EmuTime SoundPiece = 64 * platform::PicosPerMilli;
	static constexpr platform::EmuTime KeyGap = 32 * platform::PicosPerMilli;

	PagePacer(platform::Keyboard& keyboard, CanvasFrames& frames, PageAudio& audio)
	    : keyboard_(keyboard), frames_(frames), audio_(audio)
	{
	}

	platform::EmuTime NextEventTime() const override;
	void RunEvent(platform::EmuTime at) override;

private:
	// When the latest picture is to be shown, or Never.
	platform::EmuTime PictureDue() const;
	// Waits until `at` is due, or less long when input comes; whether sound
	// plays.
	bool WaitUntilDue(platform::EmuTime at);
	void TakeKeys();

	platform::Keyboard& keyboard_;
	CanvasFrames& frames_;
	PageAudio& audio_;
	// The next piece of sound or idle step.
	platform::EmuTime next_ = 0;
	platform::EmuTime last_step_ = 0;
	platform::EmuTime last_picture_ = 0;
	bool sound_played_ = false;
	int epoch_ = 0;
	frontends::PaceKeeper pace_;
};

} // namespace web
