#pragma once

#include <cstdint>

namespace platform {

class Pc;

// The video BIOS (int 10h) as the program and DOS use it. It programs the
// VGA through its ports and memory like a real BIOS does.
class VideoBios {
public:
	explicit VideoBios(Pc& pc);

	// Function 00h for modes 03h and 13h: the standard register values, the
	// standard palette, video memory cleared, cursor home.
	void SetMode(std::uint8_t mode);
	// Function 10h/12h: waits for the start of the next vertical retrace,
	// then loads `count` RGB triples from entry `first` on.
	void LoadDacBlock(std::uint8_t first, std::uint16_t count, const std::uint8_t* rgb);
	// Function 0Eh in text mode: writes a character at the cursor and moves
	// it on, with carriage return, line feed, backspace, bell, the 80-column
	// wrap and scrolling at the bottom.
	void Teletype(std::uint8_t character);

	std::uint8_t CurrentMode() const { return mode_; }
	int CursorRow() const { return cursor_row_; }
	int CursorColumn() const { return cursor_column_; }

private:
	Pc& pc_;
	std::uint8_t mode_ = 0x03;
	int cursor_row_ = 0;
	int cursor_column_ = 0;
};

} // namespace platform
