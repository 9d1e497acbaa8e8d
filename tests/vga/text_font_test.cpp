#include "platform/services/text_font.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace platform {
namespace {

std::string ReadFile(const std::filesystem::path& path)
{
	std::ifstream in(path, std::ios::binary);
	return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The committed font source is exactly what the generator writes from the
// installed Unifont.
TEST(TextFontTest, GeneratorReproducesTheCommittedFont)
{
	const std::filesystem::path hex = "/usr/share/unifont/unifont.hex";
	if (!std::filesystem::exists(hex)) {
		GTEST_SKIP() << "unifont not installed";
	}
	const std::filesystem::path made = std::filesystem::temp_directory_path() / "qolm-text-font.cpp";
	const std::string command =
	    std::string("'") + QOLM_BIN_DIR + "/text_fontgen' " + hex.string() + " '" + made.string() + "'";
	ASSERT_EQ(std::system(command.c_str()), 0) << command;
	const std::string committed = ReadFile(std::filesystem::path(QOLM_SOURCE_DIR) / "platform/services/text_font.cpp");
	EXPECT_FALSE(committed.empty());
	EXPECT_TRUE(ReadFile(made) == committed);
	std::filesystem::remove(made);
}

// Spot glyphs: the space is empty, the full block full, and the box
// drawing line reaches both cell edges (the ninth column copies it on).
TEST(TextFontTest, GlyphShapes)
{
	const auto& font = TextFont8x16();
	int space = 0;
	int block = 0;
	int line_edges = 0;
	for (int row = 0; row < 16; ++row) {
		space |= font[0x20 * 16 + row];
		block += font[0xDB * 16 + row] == 0xFF;
		line_edges += (font[0xC4 * 16 + row] & 0x81) == 0x81;
	}
	EXPECT_EQ(space, 0);
	EXPECT_EQ(block, 16);
	EXPECT_GE(line_edges, 1);
}

} // namespace
} // namespace platform
