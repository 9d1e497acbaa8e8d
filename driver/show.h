#pragma once

#include "display/display.h"
#include "leaflet/reader.h"
#include "music/player.h"
#include "object/object_scene.h"
#include "platform/machine.h"
#include "reveal/picture_reveal.h"
#include "shared/shared_data.h"
#include "titles/title_screens.h"

#include <array>
#include <cstdint>
#include <memory>

namespace driver {

// The show: one program run on the given PC. Run() asks the sound question,
// loads the data, runs the scenes in their fixed order and ends the program
// through DOS terminate, which leaves it by throwing platform::ProgramExit.
class Show {
public:
	explicit Show(platform::Machine& pc);
	[[noreturn]] void Run();

	const shared::SharedData& shared() const { return *shared_; }

private:
	void AskSoundQuestion();
	void LoadImages();
	void SetUpSound();

	platform::Machine& pc_;
	std::unique_ptr<shared::SharedData> shared_; // 230 KiB: kept off the stack
	display::Display display_;
	music::Player player_;
	titles::TitleScreens titles_;
	reveal::PictureReveal reveal_;
	object::ObjectScene object_;
	leaflet::Reader reader_;
	// The title blocks are mapped to glyph numbers in place, so each run
	// works on its own copies.
	std::array<std::uint8_t, 98> opening_text_;
	std::array<std::uint8_t, 216> closing_text_;
};

} // namespace driver
