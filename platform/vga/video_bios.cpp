// Placeholder until the video BIOS lands.
#include "platform/vga/video_bios.h"

#include "platform/pc.h"

namespace platform {
VideoBios::VideoBios(Pc& pc) : pc_(pc) {}
void VideoBios::SetMode(std::uint8_t mode) { mode_ = mode; cursor_row_ = 0; cursor_column_ = 0; }
void VideoBios::LoadDacBlock(std::uint8_t, std::uint16_t, const std::uint8_t*) {}
void VideoBios::Teletype(std::uint8_t c)
{
	if (c == '\r') { cursor_column_ = 0; return; }
	// Rows run from 0 to 24, so a line feed on row 24 leaves the cursor where it is.
	if (c == '\n') { cursor_row_ = cursor_row_ < 24 ? cursor_row_ + 1 : 24; return; }
	// A character at column 79 brings the count to 80, which becomes column 0 one row down.
	if (++cursor_column_ == 80) { cursor_column_ = 0; cursor_row_ = cursor_row_ < 24 ? cursor_row_ + 1 : 24; }
}
} // namespace platform
