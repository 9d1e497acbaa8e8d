#pragma once

// Small helpers shared by the generators: whole-file writes and PPM previews.

#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace datagen {

// Writes bytes to a file; reports and returns false on failure.
inline bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
	std::ofstream out(path, std::ios::binary);
	out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
	if (!out) {
		std::cerr << "cannot write " << path << "\n";
		return false;
	}
	return true;
}

// Writes an RGB image (8 bits per component, rows top to bottom) as binary PPM.
inline bool WritePpm(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgb)
{
	std::ofstream out(path, std::ios::binary);
	out << "P6\n" << width << " " << height << "\n255\n";
	out.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
	if (!out) {
		std::cerr << "cannot write " << path << "\n";
		return false;
	}
	return true;
}

// Expands a 6-bit DAC component to 8 bits.
inline std::uint8_t Dac8(int v)
{
	return static_cast<std::uint8_t>((v << 2) | (v >> 4));
}

} // namespace datagen
