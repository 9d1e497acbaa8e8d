#include "leaflet/leaflet_writer.h"

#include "tests/leaflet/leaflet_fixture.h"
#include "tests/support/port_recorder.h"

#include <cctype>
#include <ostream>
#include <string>
#include <utility>

namespace leaflet::test {
namespace {

// Consecutive cells of one line drawn by a call: `count` cells from video
// offset `offset` on, in colours `colour`, `colour` + 1, ...
struct CellRun {
	std::uint16_t offset;
	std::uint8_t colour;
	int count;
};

struct WriterCase {
	const char* what;
	std::vector<std::uint8_t> text;
	std::uint16_t text_index;
	std::uint16_t cell_offset;
	WriterReport report;
	bool waits_a_frame;
	std::uint16_t column_count; // 5 before the call
	std::uint16_t writer_index;
	std::vector<CellRun> drawn;
};

void PrintTo(const WriterCase& c, std::ostream* out)
{
	*out << c.what;
}

std::vector<std::uint8_t> Bytes(std::string text)
{
	return {text.begin(), text.end()};
}

std::vector<WriterCase> WriterCases()
{
	const std::string a40(40, 'A');
	const std::string b40(40, 'B');
	std::vector<std::uint8_t> out_of_range = Bytes(std::string(29, 'A') + '\xFF');
	out_of_range[0] = 0x05;
	out_of_range[2] = 0x80;
	out_of_range[3] = 0x00;
	return {
	    {"a 30th byte that is a glyph waits a frame",
	     MakeText({{a40}}),
	     0,
	     0,
	     WriterReport::WriterReturned,
	     true,
	     5,
	     30,
	     {{0, 2, 30}}},
	    {"a 30th byte that is a space does not wait",
	     MakeText({{std::string(29, 'A')}}),
	     0,
	     0,
	     WriterReport::WriterReturned,
	     false,
	     5,
	     30,
	     {{0, 2, 29}}},
	    {"LineEnd as 30th byte takes one off ColumnCount, without a wait",
	     MakeText({{a40, a40}}),
	     11,
	     22,
	     WriterReport::WriterReturned,
	     false,
	     4,
	     41,
	     {{22, 2, 29}}},
	    {"a line end moves on 960 bytes to the next line's first cell",
	     MakeText({{a40, a40}}),
	     30,
	     60,
	     WriterReport::WriterReturned,
	     true,
	     5,
	     60,
	     {{60, 2, 10}, {1040, 13, 19}}},
	    {"a call stops at the PageMark and draws nothing of the next page",
	     MakeText({{a40}, {b40}}),
	     20,
	     40,
	     WriterReport::WriterReturned,
	     false,
	     5,
	     41,
	     {{40, 2, 20}}},
	    {"a call on the PageMark returns at once",
	     MakeText({{a40}, {b40}}),
	     40,
	     80,
	     WriterReport::WriterReturned,
	     false,
	     5,
	     41,
	     {}},
	    {"TextEnd ends at once and leaves the call's colours",
	     Bytes("AAA%AAA"),
	     0,
	     0,
	     WriterReport::WriterTextEnd,
	     false,
	     5,
	     4,
	     {{0, 2, 3}}},
	    {"the end of a text without TextEnd reads as TextEnd",
	     Bytes("AAA"),
	     0,
	     0,
	     WriterReport::WriterTextEnd,
	     false,
	     5,
	     4,
	     {{0, 2, 3}}},
	    {"bytes outside the font draw nothing but take a cell, a colour and the wait",
	     out_of_range,
	     0,
	     0,
	     WriterReport::WriterReturned,
	     true,
	     5,
	     30,
	     {{2, 3, 1}, {8, 6, 25}}},
	};
}

class WriterTest : public LeafletFixture, public ::testing::WithParamInterface<WriterCase> {};

TEST_P(WriterTest, DrawsItsWindowInRisingColours)
{
	const WriterCase& c = GetParam();
	display_.SetUnchained400();
	const std::vector<std::uint8_t> font = DotFont();
	ReaderState state{.TextIndex = c.text_index, .CellOffset = c.cell_offset, .ColumnCount = 5, .GlyphColour = 1};
	LeafletWriter writer(pc_, display_, state, c.text, font);
	display_.WaitRetraceEnd();
	const platform::EmuTime before = pc_.Now();

	EXPECT_EQ(writer.PageWriter(), c.report);

	EXPECT_EQ(pc_.Now() > before, c.waits_a_frame);
	EXPECT_EQ(state.ColumnCount, c.column_count);
	EXPECT_EQ(state.WriterIndex, c.writer_index);
	// The dot font shows each glyph as its cell's first pixel: plane 0 at
	// the cell's offset. Nothing else of the window may be touched.
	std::vector<std::pair<std::uint16_t, std::uint8_t>> expected;
	for (const CellRun& run : c.drawn) {
		for (int i = 0; i < run.count; ++i) {
			expected.emplace_back(static_cast<std::uint16_t>(run.offset + 2 * i),
			                      static_cast<std::uint8_t>(run.colour + i));
		}
	}
	std::vector<std::pair<std::uint16_t, std::uint8_t>> drawn;
	for (std::uint32_t offset = 0; offset < 0x10000; ++offset) {
		for (int plane = 0; plane < 4; ++plane) {
			const std::uint8_t value = pc_.vga().Plane(plane, static_cast<std::uint16_t>(offset));
			if (value != 0) {
				EXPECT_EQ(plane, 0) << "offset " << offset;
				drawn.emplace_back(static_cast<std::uint16_t>(offset), value);
			}
		}
	}
	EXPECT_EQ(drawn, expected);
}

INSTANTIATE_TEST_SUITE_P(Calls, WriterTest, ::testing::ValuesIn(WriterCases()),
                         [](const ::testing::TestParamInfo<WriterCase>& param_info) {
	                         std::string name;
	                         for (const char* p = param_info.param.what; *p; ++p) {
		                         if (std::isalnum(static_cast<unsigned char>(*p))) {
			                         name += *p;
		                         } else if (!name.empty() && name.back() != '_') {
			                         name += '_';
		                         }
	                         }
	                         return name;
                         });

// A cell pixel takes the colour only where its image pixel and the one to
// its right are both lit: a run of n lit image pixels gives n - 1 screen
// pixels. Pixel 7 looks at the next cell's column 0, except in the image's
// last cell, where nothing lies to the right.
using GlyphTest = LeafletFixture;

TEST_F(GlyphTest, PixelsNeedTwoLitImagePixels)
{
	struct RowCase {
		int row;
		const char* image;  // the cell's 8 columns, and column 0 of the next cell
		const char* screen; // the 8 cell pixels drawn
	};
	const RowCase rows[] = {
	    {0,
	     "10000000"
	     "0",
	     "........"},
	    {1,
	     "11000000"
	     "0",
	     "#......."},
	    {2,
	     "11100000"
	     "0",
	     "##......"},
	    {3,
	     "11110000"
	     "0",
	     "###....."},
	    {4,
	     "01111100"
	     "0",
	     ".####..."},
	    {5,
	     "11111111"
	     "0",
	     "#######."},
	    {6,
	     "10110111"
	     "0",
	     "..#..##."},
	    {7,
	     "00000011"
	     "1",
	     "......##"},
	    {8,
	     "00000001"
	     "1",
	     ".......#"},
	    {9,
	     "11011011"
	     "0",
	     "#..#..#."},
	    {10,
	     "00000000"
	     "0",
	     "........"},
	};
	std::vector<std::uint8_t> font(FontWidth * FontRows, 0);
	for (const RowCase& r : rows) {
		for (int column = 0; column < 9; ++column) {
			// 'A' and the column 0 of 'B' beside it; the same row again in
			// the image's last cell, code 111.
			const std::uint8_t lit = r.image[column] == '1' ? 1 : 0;
			font[r.row * FontWidth + ('A' - 32) * 8 + column] = lit;
			if (column < 8) {
				font[r.row * FontWidth + (111 - 32) * 8 + column] = lit;
			}
		}
	}
	// The space's cell, never drawn, lit in column 0: the column behind
	// code 111's row r if the image were read on into row r + 1.
	for (int row = 0; row < FontRows; ++row) {
		font[row * FontWidth] = 1;
	}
	display_.SetUnchained400();
	// A background the unlit pixels must keep: they are not stored.
	constexpr std::uint8_t Background = 9;
	display_.SetMapMask(0x0F);
	for (std::uint16_t offset = 0; offset < 32000; ++offset) {
		pc_.VideoStore8(offset, Background);
	}
	// A code without a cell between the two: it selects no plane.
	const std::vector<std::uint8_t> text = Bytes("A\x05\x6F%");
	ReaderState state{.GlyphColour = 1};
	LeafletWriter writer(pc_, display_, state, text, font);
	platform::PortRecorder ports(pc_);
	writer.PageWriter();

	// One Map Mask write per plane and cell row, 44 a glyph, and nothing else.
	std::vector<platform::PortTraffic> map_masks;
	for (int glyph = 0; glyph < 2; ++glyph) {
		for (int row = 0; row < FontRows; ++row) {
			for (int plane = 0; plane < 4; ++plane) {
				map_masks.push_back(platform::Write(0x3C4, static_cast<std::uint16_t>((1 << plane) << 8 | 0x02), 16));
			}
		}
	}
	EXPECT_EQ(platform::Traffic(ports.accesses), map_masks);
	for (const RowCase& r : rows) {
		for (int x = 0; x < 8; ++x) {
			EXPECT_EQ(Pixel(x, r.row), r.screen[x] == '#' ? 2 : Background) << "row " << r.row << " pixel " << x;
			// Code 111 never sees the next cell's column: there is none.
			const bool lit_in_last_cell = r.screen[x] == '#' && x < 7;
			EXPECT_EQ(Pixel(16 + x, r.row), lit_in_last_cell ? 4 : Background)
			    << "code 111 row " << r.row << " pixel " << x;
			EXPECT_EQ(Pixel(8 + x, r.row), Background) << "code 5 row " << r.row << " pixel " << x;
		}
	}
}

} // namespace
} // namespace leaflet::test
