/*
 * Animates the model on two video pages, then fades the palette to white. Each frame moves and
 * projects the model and fills its faces into the back page, which the swap makes the next page
 * shown. The rasteriser holds a reference to BackPage, so the swap redirects its drawing too.
 */
#include "object/object_scene.h"

#include <span>
#include <utility>

namespace object {
namespace {

constexpr std::size_t LoadedPaletteRecords = 7; // colour 0 is black already
constexpr std::uint16_t LastShownFrame = 240;
constexpr std::uint16_t PageBytes = 16000;
constexpr int FadeStepsPerWait = 10;
constexpr std::uint8_t White = 63;

} // namespace

ObjectScene::ObjectScene(platform::Machine& pc, display::Display& display)
    : rasteriser(pc, display, motion.ProjectedVertices, BackPage), pc_(pc), display_(display)
{
}

void ObjectScene::RunObjectScene()
{
	pc_.BiosSetMode(platform::GraphicsMode13h);
	display_.SetUnchained200();
	display_.ClearPlanes();
	display_.LoadDacEntries(std::span(ObjectPalette).first(LoadedPaletteRecords));

	// The page drawn in one run shows from the next; the last run's page is
	// never shown.
	do {
		display_.SetDisplayStart(FrontPage);
		// From the second frame on, BackPage was on display until now, so the wait must come
		// before the clear.
		display_.WaitRetraceEnd();
		ClearBackPage();
		motion.UpdateMotion();
		motion.ProjectVertices();
		rasteriser.DrawFaces();
		SwapPages();
		++FrameCount;
	} while (FrameCount <= LastShownFrame);

	// Only the last step of each group is tested.
	bool raised = true;
	// A component at 0 takes 63 raising steps and the 64th returns false, so the seventh group of
	// ten ends the loop.
	while (raised) {
		display_.WaitRetraceEnd();
		for (int step = 0; step < FadeStepsPerWait; ++step) {
			raised = FadeToWhiteStep();
		}
	}
}

void ObjectScene::ClearBackPage()
{
	display_.SetMapMask(0x0F);
	// With all four planes enabled, 4000 doublewords clear 64000 pixels.
	pc_.VideoFill32(BackPage, 0, PageBytes / 4);
}

void ObjectScene::SwapPages()
{
	std::swap(FrontPage, BackPage);
}

bool ObjectScene::FadeToWhiteStep()
{
	bool raised = false;
	for (display::DacEntry& entry : ObjectPalette) {
		display_.SetDacWriteIndex(entry.index);
		for (std::uint8_t* component : {&entry.red, &entry.green, &entry.blue}) {
			const std::uint8_t shown = *component;
			if (shown != White) {
				raised = true;
				++*component;
			}
			// A component raised to 63 reaches the DAC only in the following step.
			display_.WriteDacData(shown);
		}
	}
	return raised;
}

} // namespace object
