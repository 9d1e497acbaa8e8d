#include "leaflet/background_copy.h"

namespace leaflet {
namespace {

constexpr std::uint16_t RowPitch = 80;     // bytes a screen row in each plane
constexpr unsigned PictureGroups = 16000;  // groups of 4 pixels, one byte in each plane
constexpr std::uint16_t GroupsPerRow = 80; // 320 pixels

} // namespace

void BackgroundCopy::CopyBackground(std::uint16_t page)
{
	CopyLineDoubled(page, false);
}

void BackgroundCopy::RestoreBackground(std::uint16_t page)
{
	CopyLineDoubled(page, true);
}

void BackgroundCopy::CopyLineDoubled(std::uint16_t page, bool paced)
{
	std::uint16_t column = 0;
	std::uint16_t destination = page;
	for (unsigned group = 0; group < PictureGroups; ++group) {
		for (unsigned plane = 0; plane < 4; ++plane) {
			display_.SetMapMask(static_cast<std::uint8_t>(1u << plane));
			const std::size_t source = group * 4 + plane;
			const std::uint8_t pixel = source < picture_.size() ? picture_[source] : 0;
			pc_.VideoStore8(destination, pixel);
			pc_.VideoStore8(static_cast<std::uint16_t>(destination + RowPitch), pixel);
		}
		if (++column == GroupsPerRow) {
			// Over the row's second screen row.
			destination = static_cast<std::uint16_t>(destination + RowPitch);
			column = 0;
			if (paced) {
				display_.WaitRetraceEnd();
			}
		}
		++destination;
	}
	if (paced) {
		display_.WaitRetraceEnd();
	}
}

} // namespace leaflet
