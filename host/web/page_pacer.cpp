#include "host/web/page_pacer.h"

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
	next_ = at + Period;
	qolm_show_time(platform::ToSeconds(at));
	TakeKeys();
	audio_.Flush();
	while (qolm_page_hidden()) {
		emscripten_sleep(HiddenPollMs);
		synchronised_ = false;
	}
	const int epoch = qolm_clock_epoch();
	const double now = qolm_host_seconds();
	if (!synchronised_ || epoch != epoch_) {
		origin_host_ = now;
		origin_emu_ = at;
		epoch_ = epoch;
		synchronised_ = true;
		return;
	}
	const double due = origin_host_ + platform::ToSeconds(at - origin_emu_);
	if (const long ms = std::lround((due - now) * 1000.0); ms > 0) {
		emscripten_sleep(static_cast<unsigned>(ms));
	} else if (now - due > MaxLagSeconds) {
		origin_host_ = now;
		origin_emu_ = at;
	}
}

void PagePacer::TakeKeys()
{
	char code[32];
	while (const int event = qolm_next_key(code, sizeof code)) {
		const std::optional<frontends::Set1Code> key = Set1CodeForDomCode(code);
		if (!key) {
			continue;
		}
		if (key->extended) {
			keyboard_.SendCode(platform::scan::ExtendedPrefix);
		}
		keyboard_.SendCode(event == KeyPress ? key->code
		                                     : static_cast<std::uint8_t>(key->code | platform::scan::BreakBit));
	}
}

} // namespace web
