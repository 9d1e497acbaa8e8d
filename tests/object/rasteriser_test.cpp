/*
 * Runs a polygon rasteriser on an emulated VGA and compares what it leaves behind: two edge
 * tables, holding a left and a right x per row, and the pixels read back from the four planes. A
 * face goes in through the rasteriser's public fields and is drawn by DrawPolygon, while other
 * tests call WalkEdge alone or write the tables themselves and call FillPolygon. Expected tables
 * are sparse maps, and SpansBetween turns a pair of them into an expected picture. The last test
 * draws a whole frame from the vertices ObjectMotion projects.
 */
#include "object/rasteriser.h"

#include "display/display.h"
#include "object/model.h"
#include "platform/pc.h"
#include "tests/support/port_recorder.h"
#include "tests/support/test_pc.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace object {
namespace {

using Entries = std::map<int, std::uint16_t>; // the rows set; every other row EmptyMark

// Both ends belong to the span, so left equal to right is one pixel.
struct Span {
	int row;
	int left;
	int right;
};

// Differs from 0, the value of a cleared page, so a drawn pixel can be told from one left alone.
constexpr std::uint8_t Colour = 0x40;

class RasteriserTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		// The mode set has to come first: it programs the chained layout, which SetUnchained200
		// then changes.
		pc_.BiosSetMode(0x13);
		display_.SetUnchained200();
		display_.ClearPlanes();
	}

	std::uint8_t Pixel(int x, int row)
	{
		// Unchained, four neighbouring pixels share one address, one in each plane. Pixel (17,53)
		// is in plane 1 at 16000 + 53 * 80 + 4 = 20244.
		return pc_.vga().Plane(x % 4, static_cast<std::uint16_t>(back_page_ + row * 80 + x / 4));
	}

	// Every pixel of the back page: the spans in Colour, the rest 0.
	void ExpectPicture(const std::vector<Span>& spans, const std::string& name)
	{
		std::vector<std::vector<std::uint8_t>> expected(200, std::vector<std::uint8_t>(320, 0));
		for (const Span& span : spans) {
			for (int x = span.left; x <= span.right; ++x) {
				expected[span.row][x] = Colour;
			}
		}
		int wrong = 0;
		for (int row = 0; row < 200; ++row) {
			for (int x = 0; x < 320; ++x) {
				// The counter moves only on a wrong pixel, so one bad picture reports at most five
				// of its 64000 pixels.
				if (Pixel(x, row) != expected[row][x] && wrong++ < 5) {
					ADD_FAILURE() << name << ": pixel (" << x << "," << row << ") is " << int{Pixel(x, row)};
				}
			}
		}
	}

	void ExpectTable(const EdgeTable& table, const Entries& set, const std::string& name)
	{
		for (int row = 0; row < 200; ++row) {
			const auto it = set.find(row);
			EXPECT_EQ(table[row], it == set.end() ? EmptyMark : it->second) << name << " row " << row;
		}
		// The two entries behind the last row must keep EndMark, so an edge that runs past row 199
		// and overwrites them is noticed here.
		EXPECT_EQ(table[200], EndMark);
		EXPECT_EQ(table[201], EndMark);
	}

	platform::Pc pc_{test_support::TestPcConfig()};
	display::Display display_{pc_};
	ProjectedVertexList projected_{};
	std::uint16_t back_page_ = 16000;
	// Must stay the last member: members are initialised in order of declaration, and this one is
	// built from the four above.
	Rasteriser rasteriser_{pc_, display_, projected_, back_page_};
};

Entries Rows(int first, int last, std::uint16_t x)
{
	Entries entries;
	for (int row = first; row <= last; ++row) {
		entries[row] = x;
	}
	return entries;
}

// x = row over the rows first..last.
Entries Diagonal(int first, int last)
{
	Entries entries;
	for (int row = first; row <= last; ++row) {
		entries[row] = static_cast<std::uint16_t>(row);
	}
	return entries;
}

// Where both maps have a row, the entry of a stays, because insert does not replace an existing
// key.
Entries Merge(Entries a, const Entries& b)
{
	a.insert(b.begin(), b.end());
	return a;
}

// Follows the left rows only: a row with just a right entry gives no span, and one with just a
// left entry gives the single pixel at its x. Right must not be less than left, or ExpectPicture
// would expect nothing in that row.
std::vector<Span> SpansBetween(const Entries& left, const Entries& right)
{
	std::vector<Span> spans;
	for (const auto& [row, x] : left) {
		const auto r = right.find(row);
		spans.push_back({row, x, r == right.end() ? x : r->second});
	}
	return spans;
}

struct FaceCase {
	std::string name;
	std::vector<ProjectedVertex> points;
	bool drawn;
	Entries left;
	Entries right;
	std::vector<Span> spans;
};

// The order of the points decides whether a face shows: the square that goes down its left side
// first is drawn, and the same corners in reverse order are refused.
std::vector<FaceCase> FaceCases()
{
	const Entries triangle_left = Rows(5, 15, 0);
	// The edge from (-10,5) to (8,10) reaches x = 0 near row 7.8 and the one from (8,10) to
	// (-5,15) leaves it near row 13.1, so only rows 8 to 13 have a right entry. The left edge lies
	// wholly outside and still records 0 in each of its rows.
	const Entries triangle_right = {{8, 1}, {9, 5}, {10, 8}, {11, 6}, {12, 3}, {13, 1}};
	// The edge moves half a pixel a row and the entries are rounded up: row 6 is at 310.5 and gets
	// 311, row 7 is at 311 exactly.
	const Entries clipped_left = {{5, 310},  {6, 311},  {7, 311},  {8, 312},  {9, 312}, {10, 313},
	                              {11, 313}, {12, 314}, {13, 314}, {14, 315}, {15, 315}};
	// The right edges cross x = 319 near rows 7.25 and 13.7, so rows 7 to 14 are held at the last
	// column and only rows 5, 6 and 15 have an x of their own.
	const Entries clipped_right = Merge(Rows(7, 14, 319), {{5, 312}, {6, 316}, {15, 316}});
	const Entries diagonal = Diagonal(5, 11);
	return {
	    // The level edges change nothing: rows 10 and 20 have their left x.
	    {"square",
	     {{10, 10}, {10, 20}, {20, 20}, {20, 10}},
	     true,
	     Rows(10, 20, 10),
	     Rows(10, 20, 20),
	     SpansBetween(Rows(10, 20, 10), Rows(10, 20, 20))},
	    {"square turned away", {{10, 10}, {20, 10}, {20, 20}, {10, 20}}, false, {}, {}, {}},
	    // K = 0 is drawn, but a point records only a right entry.
	    {"coinciding points", {{40, 40}, {40, 40}, {40, 40}, {40, 40}}, true, {}, {{40, 40}}, {}},
	    {"collinear points", {{5, 5}, {8, 8}, {11, 11}}, true, diagonal, diagonal, SpansBetween(diagonal, diagonal)},
	    // Rows without a right entry fill the one pixel x = 0.
	    {"clipped at the left",
	     {{-10, 5}, {-5, 15}, {8, 10}},
	     true,
	     triangle_left,
	     triangle_right,
	     SpansBetween(triangle_left, triangle_right)},
	    {"clipped at the right",
	     {{310, 5}, {315, 15}, {330, 10}},
	     true,
	     clipped_left,
	     clipped_right,
	     SpansBetween(clipped_left, clipped_right)},
	};
}

TEST_F(RasteriserTest, FacesLeaveTheirEdgeTablesAndSpans)
{
	for (const FaceCase& c : FaceCases()) {
		// The checks below look at every row and pixel, so anything left by the previous face
		// would count as an error of this one.
		display_.ClearPlanes();
		rasteriser_.EmptyEdgeTables();
		rasteriser_.FaceColour = Colour;
		rasteriser_.PolygonCount = c.points.size();
		for (std::size_t i = 0; i < c.points.size(); ++i) {
			rasteriser_.PolygonX[i] = c.points[i].x;
			rasteriser_.PolygonY[i] = c.points[i].y;
		}
		EXPECT_EQ(rasteriser_.DrawPolygon(), c.drawn) << c.name;
		ExpectTable(rasteriser_.LeftEdgeTable, c.left, c.name + " left");
		ExpectTable(rasteriser_.RightEdgeTable, c.right, c.name + " right");
		ExpectPicture(c.spans, c.name);
	}
}

TEST_F(RasteriserTest, EdgesOutsideTheScreen)
{
	struct EdgeCase {
		std::string name;
		EdgePoint a;
		EdgePoint b;
		Entries left;
	};
	const std::vector<EdgeCase> cases = {
	    {"above", {10, -5}, {30, -1}, {}},
	    {"below", {10, 200}, {30, 260}, {}},
	    {"left of the screen", {-5, 10}, {-20, 30}, Rows(10, 30, 0)},
	    {"a point", {7, 9}, {7, 9}, {{9, 7}}},
	    // Clipped exactly, although (199 + 32768) * 65535 leaves 32 bits.
	    {"from far above to far below", {-32768, -32768}, {32767, 32767}, Diagonal(0, 199)},
	};
	for (const EdgeCase& c : cases) {
		rasteriser_.EmptyEdgeTables();
		rasteriser_.CrossSign = 1; // a downward edge records its left side
		rasteriser_.WalkEdge(c.a, c.b);
		ExpectTable(rasteriser_.LeftEdgeTable, c.left, c.name);
		ExpectTable(rasteriser_.RightEdgeTable, {}, c.name);
		// In every case a is no lower on the screen than b, and the flag is expected to end at 0.
		EXPECT_EQ(rasteriser_.EdgeSwapped, 0) << c.name;
	}
}

// Spans within one byte, across bytes and the whole width; a row without a
// left x takes the next row's, two such rows end the fill.
TEST_F(RasteriserTest, FillPolygonSpansAndGaps)
{
	// Row 53 has its right x, 12, before its left x, 17, and fills pixel 17 alone. Row 54 borrows
	// 40 from row 55 and runs to its own 44. Rows 56 and 57 both lack a left x, so the fill stops
	// and row 58 stays blank, while the empty rows before 50 do not stop it.
	const Entries left = {{50, 5}, {51, 0}, {52, 3}, {53, 17}, {55, 40}, {58, 1}};
	const Entries right = {{50, 6}, {51, 319}, {52, 9}, {53, 12}, {54, 44}, {55, 41}, {56, 30}, {58, 2}};
	for (const auto& [row, x] : left) {
		rasteriser_.LeftEdgeTable[row] = x;
	}
	for (const auto& [row, x] : right) {
		rasteriser_.RightEdgeTable[row] = x;
	}
	rasteriser_.FaceColour = Colour;
	rasteriser_.FillPolygon();
	ExpectPicture({{50, 5, 6}, {51, 0, 319}, {52, 3, 9}, {53, 17, 17}, {54, 40, 44}, {55, 40, 41}}, "spans");
}

// The Map Mask writes of one span, each a 16-bit Sequencer write: one byte
// under LeftMasks AND RightMasks, or the first byte, the bytes between with
// all planes, and the last byte.
TEST_F(RasteriserTest, SpanMapMasks)
{
	struct SpanCase {
		int left;
		int right;
		std::vector<std::uint8_t> masks;
	};
	// Bit n of a mask enables plane n. For 3..9 the first byte holds only pixel 3 (08h), the
	// second holds 4 to 7 (0Fh) and the third holds 8 and 9 (03h). 6..8 touches two adjacent
	// bytes, so there is no middle write, while 0..319 covers its 78 middle bytes with one.
	const std::vector<SpanCase> cases = {
	    {5, 6, {0x06}}, {4, 7, {0x0F}}, {3, 9, {0x08, 0x0F, 0x03}}, {6, 8, {0x0C, 0x01}}, {0, 319, {0x0F, 0x0F, 0x0F}},
	};
	for (const SpanCase& c : cases) {
		rasteriser_.EmptyEdgeTables();
		rasteriser_.LeftEdgeTable[60] = static_cast<std::uint16_t>(c.left);
		rasteriser_.RightEdgeTable[60] = static_cast<std::uint16_t>(c.right);
		// Attached after the tables are set, so that it holds the traffic of FillPolygon alone.
		platform::PortRecorder recorder(pc_);
		rasteriser_.FillPolygon();
		std::vector<platform::PortTraffic> expected;
		for (const std::uint8_t mask : c.masks) {
			expected.push_back(platform::Write(0x3C4, static_cast<std::uint16_t>(mask << 8 | 0x02), 16));
		}
		EXPECT_EQ(platform::Traffic(recorder.accesses), expected) << c.left << ".." << c.right;
	}
}

TEST_F(RasteriserTest, DrawFacesEndState)
{
	ObjectMotion motion;
	for (int frame = 0; frame < 75; ++frame) {
		motion.UpdateMotion();
	}
	motion.ProjectVertices();
	// The fixture's rasteriser is bound to projected_, so drawing the vertices of motion takes
	// another one.
	Rasteriser rasteriser{pc_, display_, motion.ProjectedVertices, back_page_};
	// With all four planes enabled each store sets four pixels, so 16000 stores cover the page.
	display_.SetMapMask(0x0F);
	for (int offset = 0; offset < 16000; ++offset) {
		pc_.VideoStore8(static_cast<std::uint16_t>(back_page_ + offset), 0x11);
	}
	rasteriser.DrawFaces();

	EXPECT_EQ(rasteriser.FaceColour, 0xDE);
	ExpectTable(rasteriser.LeftEdgeTable, {}, "left");
	ExpectTable(rasteriser.RightEdgeTable, {}, "right");
	EXPECT_EQ(pc_.vga().registers().sr[2], 0x01);
	std::map<std::uint8_t, int> colours;
	for (int row = 0; row < 200; ++row) {
		// Column 0 must end as 0 although the page was filled with 11h, so it is kept out of the
		// colour count.
		EXPECT_EQ(Pixel(0, row), 0) << row;
		for (int x = 1; x < 320; ++x) {
			++colours[Pixel(x, row)];
		}
	}
	// Three faces of the large cube show, in the three reds; the rest is the
	// page as it was.
	EXPECT_EQ(colours.size(), 4u);
	// This has to follow the size check, because indexing the map adds an entry for a colour that
	// was not found.
	for (const int colour : {0x11, 64, 128, 192}) {
		EXPECT_GT(colours[static_cast<std::uint8_t>(colour)], 500) << colour;
	}
}

} // namespace
} // namespace object
