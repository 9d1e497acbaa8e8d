#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "driver/goodbye_message.h"
#include "leaflet/leaflet_font.h"
#include "leaflet/leaflet_text.h"
#include "titles/title_texts.h"

namespace {

// Line lengths per screen of a title block; fails on a malformed block.
std::vector<std::vector<int>> Screens(const std::uint8_t* block, std::size_t size)
{
	std::vector<std::vector<int>> screens;
	std::size_t at = 0;
	while (at < size && block[at] != 0) {
		const int lines = block[at++] - 1;
		std::vector<int> lengths;
		for (int l = 0; l < lines && at < size; ++l) {
			const int length = block[at++];
			for (int i = 0; i < length; ++i) {
				const char c = static_cast<char>(block[at + static_cast<std::size_t>(i)]);
				EXPECT_NE(
				    std::string_view("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 !()./:@-").find(c),
				    std::string_view::npos)
				    << "character " << int(c);
			}
			at += static_cast<std::size_t>(length);
			lengths.push_back(length);
		}
		screens.push_back(lengths);
	}
	EXPECT_EQ(at + 1, size) << "terminator must be the last byte";
	return screens;
}

} // namespace

TEST(TitleTexts, HaveTheirScreenShapes)
{
	using S = std::vector<std::vector<int>>;
	EXPECT_EQ(Screens(titles::OpeningText.data(), titles::OpeningText.size()), (S{{10}, {17}, {17, 17, 14, 13}}));
	EXPECT_EQ(Screens(titles::ClosingText.data(), titles::ClosingText.size()),
	          (S{{11, 5, 16}, {12}, {8, 8, 8, 5}, {9, 9}, {8, 11, 13}, {12, 14}, {11, 2, 13, 5}, {7}}));
}

TEST(GoodbyeMessage, FillsTwoScreenLines)
{
	const std::string text(driver::GoodbyeMessage.begin(), driver::GoodbyeMessage.end());
	ASSERT_EQ(text.size(), 142u);
	EXPECT_EQ(text.back(), '$');
	EXPECT_EQ(text.find('$'), 141u);
	EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
	EXPECT_EQ(text.substr(0, 14), std::string(14, ' '));
	EXPECT_NE(text[14], ' ');
	EXPECT_NE(text[69], ' ');
	EXPECT_EQ(text.substr(70, 10), std::string(10, ' '));
	EXPECT_EQ(text.substr(80, 25), std::string(25, ' '));
	EXPECT_NE(text[105], ' ');
	EXPECT_NE(text[140], ' ');
	EXPECT_NE(text.find("1995"), std::string::npos);
}

TEST(LeafletText, HasItsPageShapeAndLineWidth)
{
	const std::vector<int> expected = {30, 29, 25, 28, 17, 25, 26, 30, 18, 16, 21, 9,  19, 19, 23,
	                                   24, 15, 17, 22, 30, 22, 17, 20, 10, 24, 25, 28, 30, 20};
	const auto& t = leaflet::LeafletText;
	std::vector<int> pages;
	int lines = 0;
	std::size_t at = 0;
	while (at < t.size() && t[at] != '%') {
		for (int c = 0; c < 40; ++c, ++at) {
			ASSERT_LT(at, t.size());
			ASSERT_NE(
			    std::string_view(" ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!&'()+,-./:[]@").find(static_cast<char>(t[at])),
			    std::string_view::npos)
			    << "byte " << at;
		}
		++lines;
		ASSERT_TRUE(t[at] == 0x01 || t[at] == 0x02) << "line end expected at " << at;
		if (t[at++] == 0x02) {
			pages.push_back(lines);
			lines = 0;
		}
	}
	EXPECT_EQ(lines, 0) << "text ends inside a page";
	EXPECT_EQ(pages, expected);
	EXPECT_EQ(at, 26199u);
	EXPECT_EQ(t[at], '%');
}

TEST(LeafletFont, HasTwoValuedCellsAndGlyphsForTheText)
{
	const auto& f = leaflet::LeafletFont;
	auto lit = [&](int code) {
		int n = 0;
		for (int r = 0; r < 11; ++r) {
			for (int x = 0; x < 8; ++x)
				n += f[static_cast<std::size_t>(r * 640 + (code - 32) * 8 + x)];
		}
		return n;
	};
	for (std::size_t i = 0; i < f.size(); ++i)
		ASSERT_LE(f[i], 1) << i;
	EXPECT_EQ(lit(' '), 0);
	for (std::uint8_t b : leaflet::LeafletText) {
		if (b > ' ' && b != '%') {
			ASSERT_GT(lit(b), 0) << "no glyph for '" << char(b) << "'";
		}
	}
	for (char c : std::string_view("/[]@"))
		EXPECT_GT(lit(c), 0) << c;
}

// The screen pixel between two cells is lit where the left glyph's last image column and the
// right glyph's first are: only two wide glyphs side by side may touch (V, which keeps out of
// column 6, reaches column 0 and so meets an N before it).
TEST(LeafletFont, NeighboursInTheTextStandApart)
{
	const auto& f = leaflet::LeafletFont;
	auto touch = [&](std::uint8_t a, std::uint8_t b) {
		for (int r = 0; r < 11; ++r) {
			if (f[static_cast<std::size_t>(r * 640 + (a - 32) * 8 + 7)] != 0 &&
			    f[static_cast<std::size_t>(r * 640 + (b - 32) * 8)] != 0)
				return true;
		}
		return false;
	};
	std::set<std::string> touching;
	const auto& t = leaflet::LeafletText;
	for (std::size_t i = 0; i + 1 < t.size(); ++i) {
		if (t[i] > ' ' && t[i] != '%' && t[i + 1] > ' ' && t[i + 1] != '%' && touch(t[i], t[i + 1]))
			touching.insert(std::string{char(t[i]), char(t[i + 1])});
	}
	EXPECT_EQ(touching, (std::set<std::string>{"MM", "NV", "XW"}));
}

// Screen pixel 7 of a cell takes its glyph's last image column and the next code's first: a
// glyph reaching column 6 beside a next code that starts in column 0 would show a column
// more than it was drawn with, thickening its stroke and closing the gap to its neighbour.
TEST(LeafletFont, NoGlyphShowsItsGapColumn)
{
	const auto& f = leaflet::LeafletFont;
	for (int code = '!'; code < 111; ++code) {
		for (int r = 0; r < 11; ++r) {
			const auto at = static_cast<std::size_t>(r * 640 + (code - 32) * 8 + 7);
			EXPECT_FALSE(f[at] != 0 && f[at + 1] != 0) << "'" << char(code) << "' row " << r;
		}
	}
}

TEST(LeafletFont, LookalikesDifferOnTheScreen)
{
	// What the writer shows of a glyph: pixel k lit where image pixels k and k + 1 are.
	auto shown = [](char c) {
		const auto& f = leaflet::LeafletFont;
		std::string s;
		for (int r = 0; r < 11; ++r) {
			for (int k = 0; k < 8; ++k) {
				const auto at = static_cast<std::size_t>(r * 640 + (c - 32) * 8 + k);
				s += f[at] != 0 && f[at + 1] != 0 ? '#' : '.';
			}
		}
		return s;
	};
	const std::pair<char, char> lookalikes[] = {{'O', '0'}, {'M', 'H'}, {'W', 'H'}, {'M', 'W'}, {'O', 'D'}, {'@', 'C'}};
	for (const auto& [a, b] : lookalikes)
		EXPECT_NE(shown(a), shown(b)) << a << " and " << b;
}
