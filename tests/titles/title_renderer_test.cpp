#include "titles/title_screens.h"

#include "tests/support/logging_machine.h"
#include "tests/titles/title_fixture.h"

#include <memory>
#include <vector>

namespace titles {
namespace {

class TitleRendererTest : public TitleTest {
protected:
	void SetUp() override
	{
		display_.SetMode360x480();
		FillFixtureFont();
	}

	// Bytes that are not zero in all four planes of the whole window.
	int WrittenBytes()
	{
		int written = 0;
		for (int plane = 0; plane < 4; ++plane) {
			for (int offset = 0; offset < 0x10000; ++offset) {
				written += pc_.vga().Plane(plane, static_cast<std::uint16_t>(offset)) != 0;
			}
		}
		return written;
	}

	// The rows of the page that hold any drawn pixel.
	std::vector<int> DrawnRows()
	{
		std::vector<int> rows;
		for (int y = 0; y < 480; ++y) {
			for (int x = 0; x < 360; ++x) {
				if (Pixel(x, y) != 0) {
					rows.push_back(y);
					break;
				}
			}
		}
		return rows;
	}

	// Whether the glyph's rows [from, to) lie on the page from row y on,
	// with their left edge at x.
	bool GlyphRowsAt(int glyph, int x, int y, int from = 0, int to = GlyphHeight)
	{
		for (int row = from; row < to; ++row) {
			for (int column = 0; column < GlyphWidth; ++column) {
				if (Pixel(x + column, y + row - from) != FixturePixel(glyph, row * GlyphWidth + column)) {
					return false;
				}
			}
		}
		return true;
	}
};

std::vector<int> Bands(std::initializer_list<std::pair<int, int>> bands)
{
	std::vector<int> rows;
	for (const auto& [from, to] : bands) {
		for (int y = from; y < to; ++y) {
			rows.push_back(y);
		}
	}
	return rows;
}

TEST_F(TitleRendererTest, AGlyphWritesItsCellPixelByPixelIntoThePlanes)
{
	// At x 1 the cell's columns start in plane 1 and end in plane 2.
	titles_.CursorX = 1;
	titles_.CursorY = 7;
	titles_.DrawTitleGlyph(5);
	EXPECT_EQ(titles_.CursorX, 1);
	EXPECT_EQ(titles_.CursorY, 7);
	EXPECT_TRUE(GlyphRowsAt(5, 1, 7));
	// Only the 450 pixels of the cell: a write that reached more than one
	// plane would show beside it.
	EXPECT_EQ(WrittenBytes(), 450);
}

TEST_F(TitleRendererTest, GlyphsFrom78OnDrawTheSpaceCell)
{
	for (const int glyph : {78, 250, 253, 255}) {
		display_.ClearPlanes();
		titles_.CursorX = 100;
		titles_.CursorY = 200;
		titles_.DrawTitleGlyph(static_cast<std::uint8_t>(glyph));
		EXPECT_TRUE(GlyphRowsAt(SpaceGlyph, 100, 200)) << glyph;
		EXPECT_EQ(WrittenBytes(), 450) << glyph;
	}
}

TEST_F(TitleRendererTest, LinesAreCentredOnATwentyPixelPitchAndClippedToThePage)
{
	struct Case {
		int length;
		int first_x; // left edge of the first glyph on the page
		int last_x;  // last pixel drawn
	};
	// 20 glyphs start at x -20: the first and the last fall off the page.
	for (const Case c : {Case{18, 0, 357}, Case{1, 170, 187}, Case{2, 160, 197}, Case{20, 0, 357}}) {
		display_.ClearPlanes();
		std::vector<std::uint8_t> line = {static_cast<std::uint8_t>(c.length)};
		for (int i = 0; i < c.length; ++i) {
			line.push_back(static_cast<std::uint8_t>(i));
		}
		titles_.CursorY = 100;
		titles_.DrawTitleLine(line.data());
		EXPECT_EQ(titles_.CursorY, 100);
		for (int x = 0; x < 360; ++x) {
			const bool inked = x >= c.first_x && x <= c.last_x && (x - c.first_x) % 20 < 18;
			ASSERT_EQ(Pixel(x, 100) != 0, inked) << c.length << " at x " << x;
		}
		const int first_glyph = c.length > 18 ? 1 : 0;
		EXPECT_TRUE(GlyphRowsAt(first_glyph, c.first_x, 100)) << c.length;
		EXPECT_EQ(DrawnRows(), Bands({{100, 125}})) << c.length;
	}
	EXPECT_EQ(WrittenBytes(), 18 * 450);
}

TEST_F(TitleRendererTest, ScreensPlaceTheirLinesThirtyRowsApartAroundTheMiddle)
{
	struct Case {
		const char* what;
		std::vector<std::uint8_t> screen;
		std::vector<int> rows;
	};
	const Case cases[] = {
	    {"four lines", {5, 1, 0, 1, 1, 2, 2, 3, 1, 3, 0}, Bands({{165, 190}, {195, 220}, {225, 250}, {255, 280}})},
	    {"one line", {2, 1, 7, 0}, Bands({{210, 235}})},
	    {"no lines", {1, 0}, {}},
	    {"an empty line keeps its place", {3, 0, 1, 7, 0}, Bands({{225, 250}})},
	};
	for (const Case& c : cases) {
		display_.ClearPlanes();
		const std::uint8_t* next = titles_.DrawTitleScreen(c.screen.data());
		EXPECT_EQ(next, c.screen.data() + c.screen.size() - 1) << c.what;
		EXPECT_EQ(DrawnRows(), c.rows) << c.what;
	}
	// The four-line screen's third line: two glyphs centred at x 160.
	display_.ClearPlanes();
	titles_.DrawTitleScreen(cases[0].screen.data());
	EXPECT_TRUE(GlyphRowsAt(2, 160, 225));
	EXPECT_TRUE(GlyphRowsAt(3, 180, 225));
}

TEST_F(TitleRendererTest, AScreenOfTooManyLinesIsClippedAtTheTopAndBottom)
{
	// 20 lines of one glyph each, glyph i on line i: the first line's top
	// row is 240 - 15 x 21 = -75.
	std::vector<std::uint8_t> screen = {21};
	for (std::uint8_t i = 0; i < 20; ++i) {
		screen.insert(screen.end(), {1, i});
	}
	screen.push_back(0);
	titles_.DrawTitleScreen(screen.data());
	// Line 2 (top -15) shows its lower ten rows, line 18 (top 465) its
	// upper fifteen, line 19 (top 495) nothing.
	EXPECT_TRUE(GlyphRowsAt(2, 170, 0, 15, 25));
	EXPECT_TRUE(GlyphRowsAt(3, 170, 15));
	EXPECT_TRUE(GlyphRowsAt(18, 170, 465, 0, 15));
	EXPECT_EQ(WrittenBytes(), (10 + 15) * 18 + 15 * 450);
}

TEST(TitleRendererTraffic, EveryPixelSetsTheMapMaskToItsPlane)
{
	platform::Pc pc;
	test_support::LoggingMachine machine(pc);
	display::Display display(machine);
	auto shared = std::make_unique<shared::SharedData>();
	TitleScreens titles(machine, display, *shared);
	display.SetMode360x480();
	machine.log.clear();
	titles.CursorX = 1;
	titles.CursorY = 0;
	titles.DrawTitleGlyph(0);
	ASSERT_EQ(machine.log.size(), 450u);
	for (std::size_t pixel = 0; pixel < 450; ++pixel) {
		const test_support::PortAccess& write = machine.log[pixel];
		const int plane = (1 + static_cast<int>(pixel) % 18) % 4;
		ASSERT_EQ(write.port, 0x3C4) << pixel;
		ASSERT_TRUE(write.wide) << pixel;
		ASSERT_EQ(write.value, (1 << plane) << 8 | 0x02) << pixel;
	}
}

} // namespace
} // namespace titles
