#pragma once

#include "platform/machine.h"
#include "platform/vga/vga.h"

#include <cstdint>

namespace platform {

struct BiosModeTable;

// The video BIOS (int 10h) as the program and DOS use it. It programs the
// VGA through the machine's ports, as the program would, so that port logs
// see it, and reaches video memory and the device's state directly, as a
// real BIOS on the card does.
class VideoBios {
public:
	static constexpr int TextColumns = 80;
	static constexpr int TextRows = 25;
	static constexpr std::uint8_t TextAttribute = 0x07; // light grey on black

	VideoBios(Machine& machine, Vga& vga);

	// Function 00h for modes 03h and 13h: the standard register values, the
	// standard palette, video memory cleared (not with bit 7 of the mode
	// set), cursor home. Other modes are not supported and change nothing.
	void SetMode(std::uint8_t mode);
	// Function 10h/12h: waits for the start of the next vertical retrace,
	// then loads `count` RGB triples from entry `first` on.
	void LoadDacBlock(std::uint8_t first, std::uint16_t count, const std::uint8_t* rgb);
	// Function 0Eh in text mode: writes a character at the cursor and moves
	// it on, with carriage return, line feed, backspace, bell, the 80-column
	// wrap and scrolling at the bottom.
	void Teletype(std::uint8_t character);

	int cursor_row() const { return cursor_row_; }
	int cursor_column() const { return cursor_column_; }

private:
	void ProgramRegisters(const BiosModeTable& table);
	void LoadFont();
	void LoadPalette(std::uint8_t mode);
	void ClearMemory(std::uint8_t mode);
	void WriteSequencer(std::uint8_t index, std::uint8_t value);
	void WriteGraphics(std::uint8_t index, std::uint8_t value);
	void WriteCrtc(std::uint8_t index, std::uint8_t value);
	std::uint8_t ReadCrtc(std::uint8_t index);
	std::uint16_t StatusPort() const;
	void NewLine();
	void UpdateCursor();

	Machine& machine_;
	Vga& vga_;
	std::uint8_t mode_ = TextMode03h;
	int cursor_row_ = 0;
	int cursor_column_ = 0;
};

} // namespace platform
