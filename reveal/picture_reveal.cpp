#include "reveal/picture_reveal.h"

#include "reveal/reveal_palette.h"

#include <cstddef>
#include <utility>

namespace reveal {
namespace {

// 16,383 stores of 32 bits zero the first 65,532 bytes of every plane: both
// pages and the rows behind the picture that the lift brings in.
constexpr std::uint16_t ClearStores = 16383;
constexpr int HoldFrames = 240;
constexpr int LiftFrames = 16;
constexpr std::uint16_t RowBytes = 80;            // one 320-pixel row across the four planes
constexpr std::uint16_t DropBytes = 8 * RowBytes; // eight rows a frame

} // namespace

void PictureReveal::RunPictureReveal()
{
	pc_.BiosSetMode(platform::GraphicsMode13h);
	display_.BiosLoadPalette(0, 256, WorkingPalette.data());
	display_.WaitRetraceEnd();
	display_.SetUnchained400();

	// SetUnchained400 left Map Mask at 0Fh: each store zeroes four bytes of
	// every plane.
	pc_.VideoFill32(0, 0, ClearStores);

	display_.WaitRetraceEnd();
	CopyRevealImages();
	display_.WaitRetraceEnd();

	std::swap(shared_.ShownPage, shared_.HiddenPage);
	display_.SetDisplayStart(shared_.ShownPage);

	RampPalette();

	for (int frame = 0; frame < HoldFrames; ++frame) {
		display_.WaitRetraceEnd();
	}

	std::uint16_t start = shared_.ShownPage;
	for (int frame = 0; frame < LiftFrames; ++frame) {
		start = static_cast<std::uint16_t>(start + RowBytes);
		display_.SetDisplayStart(start);
		display_.WaitRetraceEnd();
	}

	// 33280 is 52 drops of 640, so the drop ends exactly on the cleared page at 0.
	do {
		start = static_cast<std::uint16_t>(start - DropBytes);
		display_.SetDisplayStart(start);
		display_.WaitRetraceEnd();
	} while (start > 0);
}

void PictureReveal::RampPalette()
{
	while (RampCounter != 0) {
		for (std::size_t i = 0; i < WorkingPalette.size(); ++i) {
			if (WorkingPalette[i] != RevealPalette[i]) {
				++WorkingPalette[i];
			}
		}
		display_.BiosLoadPalette(0, 256, WorkingPalette.data());
		--RampCounter;
	}
}

void PictureReveal::CopyRevealImages()
{
	std::uint16_t offset = shared_.HiddenPage;
	for (const auto* image : {&shared_.RevealTop, &shared_.RevealBottom}) {
		for (std::size_t group = 0; group < image->size(); group += 4) {
			for (std::uint8_t plane = 0; plane < 4; ++plane) {
				display_.SetMapMask(static_cast<std::uint8_t>(1 << plane));
				pc_.VideoStore8(offset, (*image)[group + plane]);
			}
			++offset;
		}
	}
}

} // namespace reveal
