#pragma once

#include "host/kit/pace_keeper.h"
#include "host/web/page_audio.h"
#include "platform/core/io_device.h"
#include "platform/core/keyboard.h"

namespace web {

// A timed device on the PC's clock that runs once a display frame of
// emulated time, or every few frames while the picture stands still and no
// sound plays (each wake of the browser's thread costs; a key then waits a
// little longer, and the first frame of a movement may come late): it
// takes the page's key events to the emulated keyboard, hands the gathered
// sound to the page, and holds emulated time to the page's pacing clock by
// sleeping (the browser runs meanwhile) while the machine is ahead. While the
// page is hidden the show waits; when the pacing clock changes, stood still
// or fell far behind, the pace starts again from that instant instead of
// racing to catch up.
class PagePacer : public platform::TimedDevice {
public:
	static constexpr platform::EmuTime Period = 16 * platform::PicosPerMilli;
	static constexpr platform::EmuTime StillPeriod = 48 * platform::PicosPerMilli;

	PagePacer(platform::Keyboard& keyboard, PageAudio& audio) : keyboard_(keyboard), audio_(audio) {}

	platform::EmuTime NextEventTime() const override { return next_; }
	void RunEvent(platform::EmuTime at) override;

private:
	void TakeKeys();

	platform::Keyboard& keyboard_;
	PageAudio& audio_;
	platform::EmuTime next_ = 0;
	int epoch_ = 0;
	frontends::PaceKeeper pace_;
};

} // namespace web
