#pragma once

#include "platform/vga/vga_registers.h"

#include <array>
#include <cstdint>

namespace platform {

// The register values a VGA BIOS programs for a video mode.
struct BiosModeTable {
	std::uint8_t mode = 0;
	std::uint8_t misc = 0;
	std::array<std::uint8_t, vga::SequencerCount> sr{};
	std::array<std::uint8_t, vga::CrtcCount> cr{};
	std::array<std::uint8_t, vga::GraphicsCount> gc{};
	std::array<std::uint8_t, vga::AttributeCount> ac{};
};

// Mode 03h (80x25 text, 9x16 cells) and 13h (320x200, 256 colours);
// nullptr for a mode this BIOS does not set.
const BiosModeTable* FindBiosModeTable(std::uint8_t mode);

} // namespace platform
