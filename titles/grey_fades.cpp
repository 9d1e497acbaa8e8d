#include "titles/title_screens.h"

namespace titles {

void TitleScreens::BuildGreyTable()
{
	for (std::uint8_t i = 0; i < 15; ++i) {
		GreyTable[i] = static_cast<std::uint8_t>(3 * i);
	}
}

// One fade step, right after a retrace begins: entries 0..15 get their
// level scaled by step / FadeSteps, as equal red, green and blue.
void TitleScreens::FadeStep(std::uint8_t step)
{
	display_.WaitRetraceStart();
	display_.SetDacWriteIndex(0);
	for (const std::uint8_t level : GreyTable) {
		const auto grey = static_cast<std::uint8_t>(level * step / FadeSteps);
		display_.WriteDacData(grey);
		display_.WriteDacData(grey);
		display_.WriteDacData(grey);
	}
}

void TitleScreens::FadeIn()
{
	for (int step = 0; step <= FadeSteps; ++step) {
		FadeStep(static_cast<std::uint8_t>(step));
	}
}

void TitleScreens::FadeOut()
{
	for (int step = FadeSteps; step >= 1; --step) {
		FadeStep(static_cast<std::uint8_t>(step));
	}
}

} // namespace titles
