#pragma once

#include "host/web/page_audio.h"
#include "platform/core/io_device.h"
#include "platform/core/keyboard.h"

namespace web {

// A timed device on the PC's clock that runs once a display frame of
// emulated time (waking the browser's thread less often costs less): it takes the page's key events to the emulated
// keyboard, hands the gathered sound to the page, and holds emulated time to the page's pacing clock by sleeping (the
// browser runs meanwhile) while the machine is ahead. While the page is hidden the show waits; when the pacing clock
// changes, stood still or fell far behind, the pace starts again from that instant instead of racing to catch up.
class PagePacer : public platform::TimedDevice {
public:
	static constexpr platform::EmuTime Period = 16 * platform::PicosPerMilli;
	static constexpr double MaxLagSeconds = 0.1;

	PagePacer(platform::Keyboard& keyboard, PageAudio& audio) : keyboard_(keyboard), audio_(audio) {}

	platform::EmuTime NextEventTime() const override { return next_; }
	void RunEvent(platform::EmuTime at) override;

private:
	void TakeKeys();

	platform::Keyboard& keyboard_;
	PageAudio& audio_;
	platform::EmuTime next_ = 0;
	bool synchronised_ = false;
	int epoch_ = 0;
	double origin_host_ = 0;
	platform::EmuTime origin_emu_ = 0;
};

} // namespace web
