#include "leaflet/curtain.h"

namespace leaflet {
namespace {

constexpr std::uint16_t RowBytes = 80;
constexpr std::uint16_t MiddleRowOffset = 200 * RowBytes;
constexpr std::uint16_t BandStep = 2 * RowBytes;
constexpr std::uint8_t EdgeColour = 0xFF;
constexpr std::uint8_t AllPlanes = 0x0F;

} // namespace

// Offsets wrap at 64 KiB like the video window: the upper band's last pass
// starts at -160, so its edge row falls outside the page and its second
// black row lands on row 0.
void Curtain::CurtainClose()
{
	std::uint16_t CurtainTop = static_cast<std::uint16_t>(shared_.LeafletPage + MiddleRowOffset);
	std::uint16_t CurtainBottom = CurtainTop;
	const auto last_bottom = static_cast<std::uint16_t>(shared_.LeafletPageEnd + BandStep);
	display_.SetMapMask(AllPlanes);
	do {
		FillBytes(CurtainTop, RowBytes, EdgeColour);
		FillBytes(static_cast<std::uint16_t>(CurtainTop + RowBytes), BandStep, 0);
		FillBytes(CurtainBottom, BandStep, 0);
		FillBytes(static_cast<std::uint16_t>(CurtainBottom + BandStep), RowBytes, EdgeColour);
		CurtainTop = static_cast<std::uint16_t>(CurtainTop - BandStep);
		CurtainBottom = static_cast<std::uint16_t>(CurtainBottom + BandStep);
		display_.WaitRetraceEnd();
	} while (CurtainBottom <= last_bottom);
}

void Curtain::FillBytes(std::uint16_t offset, std::uint16_t count, std::uint8_t value)
{
	for (std::uint16_t i = 0; i < count; ++i) {
		pc_.VideoStore8(static_cast<std::uint16_t>(offset + i), value);
	}
}

} // namespace leaflet
