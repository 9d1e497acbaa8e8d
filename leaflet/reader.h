#pragma once

#include "display/display.h"
#include "leaflet/background_copy.h"
#include "leaflet/curtain.h"
#include "leaflet/leaflet_font.h"
#include "leaflet/leaflet_text.h"
#include "leaflet/leaflet_writer.h"
#include "leaflet/reader_state.h"
#include "platform/machine.h"
#include "shared/shared_data.h"

#include <cstdint>
#include <span>

namespace leaflet {

// The leaflet reader: the text written over the background page by page,
// each page held until a key or a time-out and wiped; ESC or the text's end
// ends it. Then the curtain close.
class Reader {
public:
	Reader(platform::Machine& pc, display::Display& display, shared::SharedData& shared,
	       std::span<const std::uint8_t> text = LeafletText, std::span<const std::uint8_t> font = LeafletFont)
	    : pc_(pc), display_(display), shared_(shared), writer_(pc, display, state_, text, font),
	      background_(pc, display, shared.LeafletBackground), curtain_(pc, display, shared), text_(text)
	{
	}

	void RunReader();
	void CurtainClose() { curtain_.CurtainClose(); }

	// The words the reader shares with its writer, as they stand.
	const ReaderState& state() const { return state_; }

private:
	void LoadGreyRamp();
	void WaitForKey();
	void DiscardKeys();

	platform::Machine& pc_;
	display::Display& display_;
	shared::SharedData& shared_;
	ReaderState state_;
	LeafletWriter writer_;
	BackgroundCopy background_;
	Curtain curtain_;
	std::span<const std::uint8_t> text_;
};

} // namespace leaflet
