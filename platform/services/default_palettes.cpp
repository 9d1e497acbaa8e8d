#include "platform/services/default_palettes.h"

namespace platform {
namespace {

// Entry i of the EGA set: bits 2/1/0 add 2/3 of red/green/blue, bits
// 5/4/3 add 1/3.
std::array<std::uint8_t, 3> EgaColour(int i)
{
	auto component = [i](int high_bit, int low_bit) {
		return static_cast<std::uint8_t>(((i >> high_bit) & 1) * 0x2A + ((i >> low_bit) & 1) * 0x15);
	};
	return {component(2, 5), component(1, 4), component(0, 3)};
}

// The text colours 0-15 as the mode 03h attribute palette maps them into
// the EGA set (brown is entry 14h).
constexpr std::array<int, 16> TextColourEntries = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                                   0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

constexpr std::array<std::uint8_t, 16> Greys = {0x00, 0x05, 0x08, 0x0B, 0x0E, 0x11, 0x14, 0x18,
                                                0x1C, 0x20, 0x24, 0x28, 0x2D, 0x32, 0x38, 0x3F};

// Per block of 24 hues, the ramp from its lowest (r0) to its highest (r4)
// component value. Blocks go by intensity, then saturation.
constexpr std::array<std::array<std::uint8_t, 5>, 9> Ramps = {{
    {0x00, 0x10, 0x1F, 0x2F, 0x3F},
    {0x1F, 0x27, 0x2F, 0x37, 0x3F},
    {0x2D, 0x31, 0x36, 0x3A, 0x3F},
    {0x00, 0x07, 0x0E, 0x15, 0x1C},
    {0x0E, 0x11, 0x15, 0x18, 0x1C},
    {0x14, 0x16, 0x18, 0x1A, 0x1C},
    {0x00, 0x04, 0x08, 0x0C, 0x10},
    {0x08, 0x0A, 0x0C, 0x0E, 0x10},
    {0x0B, 0x0C, 0x0D, 0x0F, 0x10},
}};

} // namespace

DacTable EgaPalette()
{
	DacTable table{};
	for (int i = 0; i < 64; ++i) {
		table[static_cast<std::size_t>(i)] = EgaColour(i);
	}
	return table;
}

DacTable DefaultPalette256()
{
	DacTable table{};
	for (std::size_t i = 0; i < 16; ++i) {
		table[i] = EgaColour(TextColourEntries[i]);
		table[16 + i] = {Greys[i], Greys[i], Greys[i]};
	}
	// The hue circle runs blue, magenta, red, yellow, green, cyan; within
	// each sixth one component climbs or falls along the ramp.
	for (std::size_t b = 0; b < Ramps.size(); ++b) {
		const auto& r = Ramps[b];
		const std::uint8_t lo = r[0];
		const std::uint8_t hi = r[4];
		for (int h = 0; h < 24; ++h) {
			std::array<std::uint8_t, 3> rgb{};
			const int step = h % 4;
			switch (h / 4) {
			case 0:
				rgb = {r[static_cast<std::size_t>(step)], lo, hi};
				break;
			case 1:
				rgb = {hi, lo, r[static_cast<std::size_t>(4 - step)]};
				break;
			case 2:
				rgb = {hi, r[static_cast<std::size_t>(step)], lo};
				break;
			case 3:
				rgb = {r[static_cast<std::size_t>(4 - step)], hi, lo};
				break;
			case 4:
				rgb = {lo, hi, r[static_cast<std::size_t>(step)]};
				break;
			default:
				rgb = {lo, r[static_cast<std::size_t>(4 - step)], hi};
				break;
			}
			table[32 + 24 * b + static_cast<std::size_t>(h)] = rgb;
		}
	}
	return table;
}

} // namespace platform
