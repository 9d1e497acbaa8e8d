#pragma once

// The 256-colour palette that the BIOS loads with mode 13h (6-bit components).

#include <array>

#include "median_cut.h"

namespace datagen {

inline std::array<Rgb6, 256> BiosDefaultPalette()
{
	std::array<Rgb6, 256> p{};
	static const int ega[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
	                               {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
	                               {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
	for (int i = 0; i < 16; ++i)
		p[static_cast<std::size_t>(i)] = {ega[i][0], ega[i][1], ega[i][2]};
	static const int greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
	for (int i = 0; i < 16; ++i)
		p[static_cast<std::size_t>(16 + i)] = {greys[i], greys[i], greys[i]};
	static const int ramps[9][5] = {{0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
	                                {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
	                                {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
	for (int b = 0; b < 9; ++b) {
		const int* r = ramps[b];
		const int lo = r[0], hi = r[4];
		for (int h = 0; h < 24; ++h) {
			Rgb6 c{};
			if (h < 4)
				c = {r[h], lo, hi};
			else if (h < 8)
				c = {hi, lo, r[8 - h]};
			else if (h < 12)
				c = {hi, r[h - 8], lo};
			else if (h < 16)
				c = {r[16 - h], hi, lo};
			else if (h < 20)
				c = {lo, hi, r[h - 16]};
			else
				c = {lo, r[24 - h], hi};
			p[static_cast<std::size_t>(32 + 24 * b + h)] = c;
		}
	}
	return p; // 248..255 stay black
}

} // namespace datagen
