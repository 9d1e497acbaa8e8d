#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace qolm_test {

// Host name of data file QOLM<0xFF>!.<extension>: the DOS byte 0xFF is U+00A0.
inline std::string DataPath(const std::string& extension)
{
	return std::string(QOLM_DATA_DIR) + "/QOLM\xC2\xA0!." + extension;
}

inline std::vector<std::uint8_t> ReadBytes(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace qolm_test
