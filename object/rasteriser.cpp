#include "object/rasteriser.h"

#include "object/fixed_point.h"
#include "object/model.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace object {
namespace {

constexpr std::int32_t LastRow = ScreenRows - 1;
constexpr std::int32_t LastColumn = ScreenWidth - 1;

// Map Mask values for a span's first byte (planes from x on) and its last
// byte (planes up to x), by x mod 4.
constexpr std::array<std::uint8_t, 4> LeftMasks = {0x0F, 0x0E, 0x0C, 0x08};
constexpr std::array<std::uint8_t, 4> RightMasks = {0x01, 0x03, 0x07, 0x0F};
constexpr std::uint8_t AllPlanes = 0x0F;
constexpr std::uint8_t FirstPlane = 0x01;

// Inside the screen by an unsigned test: negative values are outside.
bool RowInside(std::int32_t y)
{
	return static_cast<std::uint32_t>(y) <= static_cast<std::uint32_t>(LastRow);
}
bool ColumnInside(std::int32_t x)
{
	return static_cast<std::uint32_t>(x) <= static_cast<std::uint32_t>(LastColumn);
}

// from + (to_bound - along_from) * (other_to - other_from) / (along_to - along_from):
// the other coordinate where the edge crosses a bound. The two endpoints lie
// on either side of the bound, so the divisor is never zero and the result
// lies between the endpoints. The product is formed in 64 bits: for an edge
// from far above to far below the screen it leaves 32 bits, and a wrapped
// product would put the crossing off the edge.
std::int32_t Intercept(std::int32_t bound, std::int32_t along_from, std::int32_t along_to, std::int32_t other_from,
                       std::int32_t other_to)
{
	const std::int64_t product = std::int64_t{bound - along_from} * (other_to - other_from);
	return other_from + DivideTowardZero(product, along_to - along_from);
}

} // namespace

Rasteriser::Rasteriser(platform::Machine& pc, display::Display& display, const ProjectedVertexList& projected,
                       const std::uint16_t& back_page)
    : pc_(pc), display_(display), projected_(projected), back_page_(back_page)
{
	LeftEdgeTable.fill(EmptyMark);
	RightEdgeTable.fill(EmptyMark);
	LeftEdgeTable[ScreenRows] = LeftEdgeTable[ScreenRows + 1] = EndMark;
	RightEdgeTable[ScreenRows] = RightEdgeTable[ScreenRows + 1] = EndMark;
}

void Rasteriser::DrawFaces()
{
	std::size_t word = 0;
	for (;;) {
		FaceColour = static_cast<std::uint8_t>(ModelFaces[word++]);
		PolygonCount = 0;
		for (;;) {
			const std::uint16_t vertex = ModelFaces[word];
			if (vertex == EndMark) {
				// FaceColour holds the low byte of the first EndMark.
				display_.SetMapMask(FirstPlane);
				for (int row = 0; row < ScreenRows; ++row) {
					pc_.VideoStore8(static_cast<std::uint16_t>(back_page_ + row * RowBytes), 0);
				}
				return;
			}
			if (vertex == FaceEndMark) {
				++word;
				break;
			}
			// The edge's start vertex; its end vertex is the next edge's start.
			PolygonX[PolygonCount] = projected_[vertex].x;
			PolygonY[PolygonCount] = projected_[vertex].y;
			++PolygonCount;
			word += 2;
		}
		if (DrawPolygon()) {
			EmptyEdgeTables();
		}
	}
}

bool Rasteriser::DrawPolygon()
{
	const std::int32_t x0 = PolygonX[0], y0 = PolygonY[0];
	const std::int32_t x1 = PolygonX[1], y1 = PolygonY[1];
	const std::int32_t x2 = PolygonX[2], y2 = PolygonY[2];
	const std::int32_t cross = Sub32(Mul32(x2 - x1, y0 - y1), Mul32(y2 - y1, x0 - x1));
	CrossSign = static_cast<std::uint8_t>(cross < 0);
	if ((CullMode == 0 && cross > 0) || (CullMode == 1 && cross < 0)) {
		return false;
	}
	for (std::size_t i = 0; i < PolygonCount; ++i) {
		const std::size_t next = i + 1 < PolygonCount ? i + 1 : 0;
		WalkEdge({PolygonX[i], PolygonY[i]}, {PolygonX[next], PolygonY[next]});
	}
	FillPolygon();
	return true;
}

void Rasteriser::EmptyEdgeTables()
{
	std::fill_n(LeftEdgeTable.begin(), ScreenRows, EmptyMark);
	std::fill_n(RightEdgeTable.begin(), ScreenRows, EmptyMark);
}

void Rasteriser::WalkEdge(EdgePoint a, EdgePoint b)
{
	EdgeSwapped = 0;
	for (;;) {
		if (EdgeSwapped != 0) {
			std::swap(a, b);
			EdgeSwapped = 0;
		}
		if (!RowInside(a.y)) {
			if (!RowInside(b.y)) {
				if ((a.y < 0 && b.y < 0) || (a.y > LastRow && b.y > LastRow)) {
					return;
				}
			} else {
				std::swap(a, b);
				EdgeSwapped = static_cast<std::uint16_t>(~EdgeSwapped);
			}
			ClipRows(a, b);
			continue;
		}
		if (!RowInside(b.y)) {
			ClipRows(a, b);
			continue;
		}
		if (!ColumnInside(a.x)) {
			if (!ColumnInside(b.x)) {
				if (a.x < 0 && b.x < 0) {
					FillRows(LeftEdgeTable, a.y, b.y, 0);
					return;
				}
				if (a.x > LastColumn && b.x > LastColumn) {
					FillRows(RightEdgeTable, a.y, b.y, LastColumn);
					return;
				}
			} else {
				std::swap(a, b);
				EdgeSwapped = static_cast<std::uint16_t>(~EdgeSwapped);
			}
			ClipColumns(a, b);
			continue;
		}
		if (!ColumnInside(b.x)) {
			ClipColumns(a, b);
			continue;
		}
		break;
	}
	RecordEdge(a, b);
}

void Rasteriser::ClipRows(EdgePoint a, EdgePoint& b)
{
	const std::int32_t bound = b.y < 0 ? 0 : LastRow;
	b.x = Intercept(bound, a.y, b.y, a.x, b.x);
	b.y = bound;
}

void Rasteriser::ClipColumns(EdgePoint a, EdgePoint& b)
{
	if (b.x < 0) {
		const std::int32_t yc = Intercept(0, a.x, b.x, a.y, b.y);
		FillRows(LeftEdgeTable, yc, b.y, 0);
		b = {0, yc};
	} else {
		const std::int32_t yc = Intercept(LastColumn, a.x, b.x, a.y, b.y);
		FillRows(RightEdgeTable, yc, b.y, LastColumn);
		b = {LastColumn, yc};
	}
}

void Rasteriser::FillRows(EdgeTable& table, std::int32_t y0, std::int32_t y1, std::uint16_t x)
{
	for (std::int32_t row = std::min(y0, y1); row <= std::max(y0, y1); ++row) {
		table[static_cast<std::size_t>(row)] = x;
	}
}

void Rasteriser::RecordEdge(EdgePoint a, EdgePoint b)
{
	// On screen every coordinate fits 16 bits.
	std::int16_t ax = To16(a.x), ay = To16(a.y), bx = To16(b.x), by = To16(b.y);
	EdgeSide = CrossSign == 1 ? 0xFF : 0x00;
	if (by < ay) {
		EdgeSide = static_cast<std::uint8_t>(~EdgeSide);
	}
	const std::int16_t dx = To16(std::abs(bx - ax));
	const std::int16_t dy = To16(std::abs(by - ay));
	if (dy <= dx) {
		// Shallow: one record per x from left to right.
		if (bx < ax) {
			std::swap(ax, bx);
			std::swap(ay, by);
		}
		const int y_step = by >= ay ? 1 : -1;
		EdgeError = To16(2 * dy - dx);
		EdgeErrorStep = To16(2 * (dy - dx));
		std::int16_t e = EdgeError;
		std::int16_t y = ay;
		Record(ax, ay, Rule::Standard);
		for (int x = ax + 1; x <= bx; ++x) {
			if (e < 0) {
				e = To16(e + 2 * dy);
			} else {
				y = To16(y + y_step);
				e = To16(e + EdgeErrorStep);
			}
			Record(To16(x), y, Rule::Standard);
		}
		return;
	}
	// Steep: one record per row from top to bottom; an edge whose x falls
	// down the screen records by the reversed rule.
	const bool x_rising = (by >= ay) == (bx >= ax);
	if (by < ay) {
		std::swap(ax, bx);
		std::swap(ay, by);
	}
	const int x_step = x_rising ? 1 : -1;
	const Rule rule = x_rising ? Rule::Standard : Rule::Reversed;
	EdgeError = To16(2 * dx - dy);
	EdgeErrorStep = To16(2 * (dx - dy));
	std::int16_t e = EdgeError;
	std::int16_t x = ax;
	Record(ax, ay, Rule::Standard);
	for (int y = ay + 1; y <= by; ++y) {
		if (e < 0) {
			e = To16(e + 2 * dx);
		} else {
			x = To16(x + x_step);
			e = To16(e + EdgeErrorStep);
		}
		Record(x, To16(y), rule);
	}
}

void Rasteriser::Record(std::int16_t x, std::int16_t y, Rule rule)
{
	const auto row = static_cast<std::size_t>(y);
	const auto value = static_cast<std::uint16_t>(x);
	if (EdgeSide == 0xFF) {
		if (rule == Rule::Reversed || LeftEdgeTable[row] == EmptyMark) {
			LeftEdgeTable[row] = value;
		}
	} else {
		if (rule == Rule::Standard || RightEdgeTable[row] == EmptyMark) {
			RightEdgeTable[row] = value;
		}
	}
}

void Rasteriser::FillPolygon()
{
	int row = 0;
	while (row < ScreenRows && LeftEdgeTable[row] == EmptyMark) {
		++row;
	}
	for (; row < ScreenRows; ++row) {
		std::uint16_t left = LeftEdgeTable[row];
		if (left == EmptyMark) {
			// One row without a left x takes the next row's; two end the face.
			left = LeftEdgeTable[row + 1];
			if (left == EmptyMark || left == EndMark) {
				return;
			}
		}
		std::uint16_t right = RightEdgeTable[row];
		if (right > LastColumn || left >= right) {
			right = left;
		}
		FillSpan(row, left, right);
	}
}

void Rasteriser::FillSpan(int row, std::uint16_t left, std::uint16_t right)
{
	const auto row_start = static_cast<std::uint16_t>(back_page_ + row * RowBytes);
	const auto first = static_cast<std::uint16_t>(row_start + left / 4);
	const auto last = static_cast<std::uint16_t>(row_start + right / 4);
	if (first == last) {
		display_.SetMapMask(static_cast<std::uint8_t>(LeftMasks[left % 4] & RightMasks[right % 4]));
		pc_.VideoStore8(first, FaceColour);
		return;
	}
	display_.SetMapMask(LeftMasks[left % 4]);
	pc_.VideoStore8(first, FaceColour);
	if (static_cast<std::uint16_t>(last - first) > 1) {
		display_.SetMapMask(AllPlanes);
		for (auto offset = static_cast<std::uint16_t>(first + 1); offset != last; ++offset) {
			pc_.VideoStore8(offset, FaceColour);
		}
	}
	display_.SetMapMask(RightMasks[right % 4]);
	pc_.VideoStore8(last, FaceColour);
}

} // namespace object
