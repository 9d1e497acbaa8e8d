#include "platform/services/video_bios.h"

#include "platform/services/bios_mode_tables.h"
#include "platform/services/default_palettes.h"
#include "platform/services/text_font.h"
#include "platform/vga/vga_ports.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace platform {
namespace {

constexpr std::uint32_t TextBuffer = 0xB8000;
constexpr std::uint32_t TextBufferBytes = 0x8000;
constexpr std::uint32_t GraphicsWindow = 0xA0000;
constexpr std::uint32_t GraphicsWindowBytes = 0x10000;
constexpr int FontBytesPerCharacter = 32;
constexpr int FontLines = 16;

} // namespace

VideoBios::VideoBios(Machine& machine, Vga& vga) : machine_(machine), vga_(vga) {}

void VideoBios::WriteSequencer(std::uint8_t index, std::uint8_t value)
{
	machine_.Out8(vga::SequencerIndexPort, index);
	machine_.Out8(vga::SequencerDataPort, value);
}

void VideoBios::WriteGraphics(std::uint8_t index, std::uint8_t value)
{
	machine_.Out8(vga::GraphicsIndexPort, index);
	machine_.Out8(vga::GraphicsDataPort, value);
}

void VideoBios::WriteCrtc(std::uint8_t index, std::uint8_t value)
{
	machine_.Out8(vga::CrtcIndexPort, index);
	machine_.Out8(vga::CrtcDataPort, value);
}

std::uint8_t VideoBios::ReadCrtc(std::uint8_t index)
{
	machine_.Out8(vga::CrtcIndexPort, index);
	return machine_.In8(vga::CrtcDataPort);
}

std::uint16_t VideoBios::StatusPort() const
{
	return vga_.registers().ColourIo() ? vga::InputStatus1Port : vga::MonoInputStatus1Port;
}

void VideoBios::SetMode(std::uint8_t mode)
{
	const bool clear = (mode & 0x80) == 0;
	const BiosModeTable* table = FindBiosModeTable(mode & 0x7F);
	if (table == nullptr) {
		return;
	}
	ProgramRegisters(*table);
	LoadPalette(table->mode);
	if (clear) {
		ClearMemory(table->mode);
	}
	if (table->mode == TextMode03h) {
		LoadFont();
	}
	mode_ = table->mode;
	cursor_row_ = 0;
	cursor_column_ = 0;
	UpdateCursor();
	// Give the palette back to the display: the picture comes on.
	machine_.In8(StatusPort());
	machine_.Out8(vga::AttributePort, vga::AttributePaletteSourceBit);
}

void VideoBios::ProgramRegisters(const BiosModeTable& table)
{
	// Blank the display while the attribute palette is rewritten.
	machine_.In8(StatusPort());
	machine_.Out8(vga::AttributePort, 0x00);

	// The clock changes with the sequencer in synchronous reset.
	WriteSequencer(vga::SequencerReset, 0x01);
	for (std::uint8_t i = 1; i < vga::SequencerCount; ++i) {
		WriteSequencer(i, table.sr[i]);
	}
	machine_.Out8(vga::MiscOutputPort, table.misc);
	WriteSequencer(vga::SequencerReset, table.sr[vga::SequencerReset]);

	// Unlock CR00-CR07; the table's CR11 locks them again.
	WriteCrtc(vga::CrtcVerticalRetraceEnd,
	          static_cast<std::uint8_t>(ReadCrtc(vga::CrtcVerticalRetraceEnd) & ~vga::CrtcProtectBit));
	for (std::uint8_t i = 0; i < vga::CrtcCount; ++i) {
		WriteCrtc(i, table.cr[i]);
	}
	for (std::uint8_t i = 0; i < vga::GraphicsCount; ++i) {
		WriteGraphics(i, table.gc[i]);
	}
	machine_.In8(StatusPort());
	for (std::uint8_t i = 0; i < vga::AttributeCount; ++i) {
		machine_.Out8(vga::AttributePort, i);
		machine_.Out8(vga::AttributePort, table.ac[i]);
	}
	machine_.Out8(vga::DacMaskPort, 0xFF);
}

void VideoBios::LoadPalette(std::uint8_t mode)
{
	// Every entry is written: the mode's colours, black behind them.
	const DacTable table = mode == GraphicsMode13h ? DefaultPalette256() : EgaPalette();
	machine_.Out8(vga::DacWriteIndexPort, 0x00);
	for (const auto& entry : table) {
		for (const std::uint8_t component : entry) {
			machine_.Out8(vga::DacDataPort, component);
		}
	}
}

void VideoBios::ClearMemory(std::uint8_t mode)
{
	if (mode == GraphicsMode13h) {
		// The processor window through chain-4: a quarter of each plane.
		const std::array<std::uint8_t, 256> zeros{};
		for (std::uint32_t offset = 0; offset < GraphicsWindowBytes; offset += zeros.size()) {
			vga_.StoreRun(GraphicsWindow + offset, zeros.data(), zeros.size());
		}
		return;
	}
	// Blank cells, 128 at a time.
	std::array<std::uint8_t, 256> cells;
	for (std::size_t i = 0; i < cells.size(); i += 2) {
		cells[i] = ' ';
		cells[i + 1] = TextAttribute;
	}
	for (std::uint32_t offset = 0; offset < TextBufferBytes; offset += cells.size()) {
		vga_.StoreRun(TextBuffer + offset, cells.data(), cells.size());
	}
}

void VideoBios::LoadFont()
{
	// Plane 2, sequential addressing, through the A000h window; then the
	// text mode's odd/even mapping again.
	WriteSequencer(vga::SequencerMapMask, 0x04);
	WriteSequencer(vga::SequencerMemoryMode, 0x07);
	WriteGraphics(vga::GraphicsReadMapSelect, 0x02);
	WriteGraphics(vga::GraphicsModeRegister, 0x00);
	WriteGraphics(vga::GraphicsMiscellaneous, 0x04);
	const auto& font = TextFont8x16();
	for (std::uint32_t c = 0; c < 256; ++c) {
		std::array<std::uint8_t, FontBytesPerCharacter> cell{};
		std::copy_n(font.begin() + c * FontLines, FontLines, cell.begin());
		vga_.StoreRun(GraphicsWindow + c * FontBytesPerCharacter, cell.data(), cell.size());
	}
	const BiosModeTable& text = *FindBiosModeTable(0x03);
	for (const std::uint8_t index : {vga::SequencerMapMask, vga::SequencerMemoryMode}) {
		WriteSequencer(index, text.sr[index]);
	}
	for (const std::uint8_t index :
	     {vga::GraphicsReadMapSelect, vga::GraphicsModeRegister, vga::GraphicsMiscellaneous}) {
		WriteGraphics(index, text.gc[index]);
	}
}

void VideoBios::LoadDacBlock(std::uint8_t first, std::uint16_t count, const std::uint8_t* rgb)
{
	// Wait for the start of the next vertical retrace, so the load does not
	// show as snow and each call takes effect from the next frame. With the
	// display stopped there is no retrace to wait for.
	if (vga_.timing().HasRetrace()) {
		const std::uint16_t status = StatusPort();
		machine_.PollUntil(status, vga::VerticalRetraceBit, 0);
		machine_.PollUntil(status, vga::VerticalRetraceBit, vga::VerticalRetraceBit);
	}
	machine_.Out8(vga::DacWriteIndexPort, first);
	for (std::size_t i = 0; i < std::size_t{count} * 3; ++i) {
		machine_.Out8(vga::DacDataPort, rgb[i]);
	}
}

void VideoBios::Teletype(std::uint8_t character)
{
	switch (character) {
	case '\r':
		cursor_column_ = 0;
		break;
	case '\n':
		NewLine();
		break;
	case 0x08:
		if (cursor_column_ > 0) {
			--cursor_column_;
		}
		break;
	case 0x07: // the bell: no speaker here
		return;
	default:
		if (mode_ == TextMode03h) {
			// The character only: the cell keeps its colour.
			const auto cell = static_cast<std::uint32_t>((cursor_row_ * TextColumns + cursor_column_) * 2);
			vga_.WriteMemory(TextBuffer + cell, character);
		}
		if (++cursor_column_ == TextColumns) {
			cursor_column_ = 0;
			NewLine();
		}
		break;
	}
	UpdateCursor();
}

void VideoBios::NewLine()
{
	if (cursor_row_ + 1 < TextRows) {
		++cursor_row_;
		return;
	}
	if (mode_ != TextMode03h) {
		return;
	}
	// Scroll the page up one line and blank the bottom line.
	constexpr std::uint32_t RowBytes = TextColumns * 2;
	constexpr std::uint32_t PageBytes = RowBytes * TextRows;
	for (std::uint32_t offset = RowBytes; offset < PageBytes; ++offset) {
		vga_.WriteMemory(TextBuffer + offset - RowBytes, vga_.ReadMemory(TextBuffer + offset));
	}
	for (std::uint32_t offset = PageBytes - RowBytes; offset < PageBytes; offset += 2) {
		vga_.WriteMemory(TextBuffer + offset, ' ');
		vga_.WriteMemory(TextBuffer + offset + 1, TextAttribute);
	}
}

void VideoBios::UpdateCursor()
{
	if (mode_ != TextMode03h) {
		return;
	}
	const auto location = static_cast<std::uint16_t>(cursor_row_ * TextColumns + cursor_column_);
	WriteCrtc(vga::CrtcCursorLocationHigh, static_cast<std::uint8_t>(location >> 8));
	WriteCrtc(vga::CrtcCursorLocationLow, static_cast<std::uint8_t>(location));
}

} // namespace platform
