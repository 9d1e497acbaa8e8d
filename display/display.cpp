/*
 * Programs the VGA through the PC's ports and BIOS calls: sets unchained 256-colour modes, waits
 * on the retrace, moves the display start and loads the palette. The mode setters and
 * SetDisplayStart go through WriteSequencer and WriteCrtc, which send index and value as one word.
 * SetUnchained400 and SetUnchained200 only modify registers, so mode 13h must be set first, while
 * SetMode360x480 sets it itself.
 */
#include "display/display.h"

#include "platform/vga/vga_ports.h"

#include <array>
#include <utility>

namespace display {

using namespace platform::vga;

// Order matters: registers 0 to 7 come before the Vertical Retrace End entry, whose bit 7 locks
// them again.
const std::array<std::pair<std::uint8_t, std::uint8_t>, 17> Crtc360Table = {{
    {CrtcHorizontalTotal, 0x6B},
    {CrtcHorizontalDisplayEnd, 0x59},
    {CrtcStartHorizontalBlanking, 0x5A},
    {CrtcEndHorizontalBlanking, 0x8E},
    {CrtcStartHorizontalRetrace, 0x5E},
    {CrtcEndHorizontalRetrace, 0x8A},
    {CrtcVerticalTotal, 0x0D},
    {CrtcOverflow, 0x3E},
    {CrtcMaximumScanLine, 0x40},
    {CrtcVerticalRetraceStart, 0xEA},
    {CrtcVerticalRetraceEnd, 0xAC}, // sets the write protect again
    {CrtcVerticalDisplayEnd, 0xDF},
    {CrtcOffset, 0x2D},
    {CrtcUnderlineLocation, 0x00},
    {CrtcStartVerticalBlanking, 0xE7},
    {CrtcEndVerticalBlanking, 0x06},
    {CrtcModeControl, 0xE3},
}};

namespace {

// Bytes per plane: 360 / 4 = 90 a row, times 480 rows.
constexpr std::uint16_t Page360Bytes = 43200;

// The low byte goes to the index port and the high byte to the data port after it: index 2 with
// value 0x0F gives 0x0F02.
std::uint16_t IndexedValue(std::uint8_t index, std::uint8_t value)
{
	return static_cast<std::uint16_t>(index | (value << 8));
}

} // namespace

void Display::WriteSequencer(std::uint8_t index, std::uint8_t value)
{
	pc_.Out16(SequencerIndexPort, IndexedValue(index, value));
}

void Display::SetMapMask(std::uint8_t planes)
{
	WriteSequencer(SequencerMapMask, planes);
}

void Display::WriteCrtc(std::uint8_t index, std::uint8_t value)
{
	pc_.Out16(CrtcIndexPort, IndexedValue(index, value));
}

std::uint8_t Display::ReadCrtc(std::uint8_t index)
{
	pc_.Out8(CrtcIndexPort, index);
	return pc_.In8(CrtcDataPort);
}

void Display::SetMode360x480()
{
	pc_.BiosSetMode(platform::GraphicsMode13h);
	WriteSequencer(SequencerMemoryMode, 0x06);
	SetMapMask(0x0F);
	pc_.VideoFill32(0, 0, Page360Bytes / 4);
	// The sequencer is held in reset while Misc Output changes the clock.
	WriteSequencer(SequencerReset, 0x01);
	pc_.Out8(MiscOutputPort, 0xE7);
	WriteSequencer(SequencerReset, 0x03);
	const std::uint8_t retrace_end = ReadCrtc(CrtcVerticalRetraceEnd);
	// Clearing bit 7 unlocks CRTC registers 0 to 7; otherwise the table's timings there would be
	// ignored.
	WriteCrtc(CrtcVerticalRetraceEnd, static_cast<std::uint8_t>(retrace_end & 0x7F));
	for (const auto& [index, value] : Crtc360Table) {
		WriteCrtc(index, value);
	}
}

void Display::SetUnchained400()
{
	WriteSequencer(SequencerMemoryMode, 0x06);
	SetMapMask(0x0F);
	WriteCrtc(CrtcUnderlineLocation, 0x00);
	WriteCrtc(CrtcModeControl, 0xE3);
	const std::uint8_t scan_line = ReadCrtc(CrtcMaximumScanLine);
	// Clearing the low five bits shows each row on one scan line instead of two, so 200 rows
	// become 400.
	WriteCrtc(CrtcMaximumScanLine, static_cast<std::uint8_t>(scan_line & 0xE0));
}

void Display::SetUnchained200()
{
	WriteSequencer(SequencerMemoryMode, 0x06);
	SetMapMask(0x0F);
	WriteCrtc(CrtcUnderlineLocation, 0x00);
	WriteCrtc(CrtcModeControl, 0xE3);
	// Written back unchanged, so mode 13h's doubled lines stay.
	WriteCrtc(CrtcMaximumScanLine, ReadCrtc(CrtcMaximumScanLine));
}

void Display::ClearPlanes()
{
	SetMapMask(0x0F);
	pc_.VideoFill16(0, 0, Page360Bytes);
}

void Display::WaitRetraceStart()
{
	// A call made during a retrace first lets it finish, then catches the next one's start.
	pc_.PollUntil(InputStatus1Port, VerticalRetraceBit, 0);
	pc_.PollUntil(InputStatus1Port, VerticalRetraceBit, VerticalRetraceBit);
}

void Display::WaitRetraceEnd()
{
	pc_.PollUntil(InputStatus1Port, VerticalRetraceBit, VerticalRetraceBit);
	pc_.PollUntil(InputStatus1Port, VerticalRetraceBit, 0);
}

void Display::SetDisplayStart(std::uint16_t offset)
{
	WriteCrtc(CrtcStartAddressLow, static_cast<std::uint8_t>(offset));
	WriteCrtc(CrtcStartAddressHigh, static_cast<std::uint8_t>(offset >> 8));
}

void Display::SetDacWriteIndex(std::uint8_t index)
{
	pc_.Out8(DacWriteIndexPort, index);
}

void Display::WriteDacData(std::uint8_t component)
{
	pc_.Out8(DacDataPort, component);
}

void Display::LoadDacEntries(std::span<const DacEntry> entries)
{
	for (const DacEntry& entry : entries) {
		// Setting the index for each entry lets the entries be in any order, with gaps.
		SetDacWriteIndex(entry.index);
		WriteDacData(entry.red);
		WriteDacData(entry.green);
		WriteDacData(entry.blue);
	}
}

void Display::BiosLoadPalette(std::uint8_t first, std::uint16_t count, const std::uint8_t* rgb)
{
	pc_.BiosLoadDac(first, count, rgb);
}

} // namespace display
