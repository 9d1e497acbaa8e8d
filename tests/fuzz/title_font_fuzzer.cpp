// libFuzzer entry for the title font: any file as .004 is loaded by the
// title screens and drawn as the opening's first screen. The fades after it
// only move the DAC, so they are left out.
#include "tests/fuzz/scene_rig.h"
#include "titles/title_screens.h"
#include "titles/title_texts.h"

#include <array>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
	fuzz::SceneRig rig(4, data, size);
	titles::TitleScreens titles(rig.pc, rig.display, rig.shared);
	std::array<std::uint8_t, 98> text = titles::OpeningText;
	rig.Run(platform::FromSeconds(10), [&] {
		titles.MapTitleText(text.data());
		titles.LoadTitleFont();
		rig.display.SetMode360x480();
		titles.BuildGreyTable();
		// The mode set has cleared the page, as the screen loop's own clear
		// would before the first screen.
		titles.DrawTitleScreen(text.data());
	});
	return 0;
}
