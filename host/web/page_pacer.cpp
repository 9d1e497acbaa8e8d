#include "host/web/page_pacer.h"

#include "host/kit/key_press.h"
#include "host/web/key_codes.h"
#include "host/web/page_bridge.h"

#include <emscripten.h>

#include <cmath>

namespace web {
namespace {
constexpr int KeyPress = 1;
constexpr int HiddenPollMs = 100;
} // namespace

void PagePacer::RunEvent(platform::EmuTime at)
{
	qolm_show_time(platform::ToSeconds(at));
	next_ = at + (qolm_page_busy() ? Period : StillPeriod);
	TakeKeys();
	audio_.Flush();
	while (qolm_page_hidden()) {
		emscripten_sleep(HiddenPollMs);
		pace_.Restart();
	}
	if (const int epoch = qolm_clock_epoch(); epoch != epoch_) {
		epoch_ = epoch;
		pace_.Restart();
	}
	const double wait = pace_.SecondsUntilDue(at, qolm_host_seconds());
	if (const long ms = std::lround(wait * 1000.0); ms > 0) {
		emscripten_sleep(static_cast<unsigned>(ms));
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
