#pragma once

#include "display/display.h"
#include "object/motion.h"
#include "platform/machine.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace object {

inline constexpr int ScreenWidth = 320;
inline constexpr int ScreenRows = 200;
inline constexpr std::uint16_t RowBytes = 80;

// One endpoint of an edge, widened from its 16-bit screen coordinates.
struct EdgePoint {
	std::int32_t x;
	std::int32_t y;
};

// Per-row x coordinates of one face's outline, then two EndMark guard words.
using EdgeTable = std::array<std::uint16_t, ScreenRows + 2>;

// The scan-line polygon rasteriser: gathers each face's projected points,
// culls it by the sign of a cross product, walks its edges with clipping
// into the two edge tables and fills the rows between them into the back
// page in planar video memory, a byte (up to four pixels) at a time.
class Rasteriser {
public:
	// `back_page` is the scene's BackPage, read wherever a face is drawn.
	Rasteriser(platform::Machine& pc, display::Display& display, const ProjectedVertexList& projected,
	           const std::uint16_t& back_page);

	// Draws every visible face of ModelFaces, then clears column 0.
	void DrawFaces();
	// One gathered face (PolygonX/PolygonY): the cross product and the cull
	// test, its edges and the fill. Returns whether the face was drawn; the
	// edge tables keep what it recorded.
	bool DrawPolygon();
	// Clips edge a-b (in face order) and records it into the edge tables.
	void WalkEdge(EdgePoint a, EdgePoint b);
	// Fills the rows between the edge tables in FaceColour.
	void FillPolygon();
	// Sets every row's entry of both tables to EmptyMark.
	void EmptyEdgeTables();

	EdgeTable LeftEdgeTable;
	EdgeTable RightEdgeTable;
	std::array<std::int16_t, 100> PolygonX{};
	std::array<std::int16_t, 100> PolygonY{};
	std::size_t PolygonCount = 0;
	std::uint8_t FaceColour = 0;
	// 0: a face whose cross product is positive is culled; 1: a negative
	// one is; anything else draws every face.
	std::uint16_t CullMode = 0;
	std::uint8_t CrossSign = 0;     // 1: the current face's cross product is negative
	std::uint8_t EdgeSide = 0;      // 0xFF: the edge records into LeftEdgeTable, 0: RightEdgeTable
	std::uint16_t EdgeSwapped = 0;  // 0xFFFF while WalkEdge holds the endpoints exchanged
	std::int16_t EdgeError = 0;     // the recorded edge's initial error
	std::int16_t EdgeErrorStep = 0; // its error step when the minor coordinate advances

private:
	// Which table keeps which write of one row: the standard rule lets the
	// first write win in LeftEdgeTable and the last in RightEdgeTable, the
	// reversed rule the other way round.
	enum class Rule { Standard, Reversed };

	void ClipRows(EdgePoint a, EdgePoint& b);
	void ClipColumns(EdgePoint a, EdgePoint& b);
	static void FillRows(EdgeTable& table, std::int32_t y0, std::int32_t y1, std::uint16_t x);
	void RecordEdge(EdgePoint a, EdgePoint b);
	void Record(std::int16_t x, std::int16_t y, Rule rule);
	void FillSpan(int row, std::uint16_t left, std::uint16_t right);

	platform::Machine& pc_;
	display::Display& display_;
	const ProjectedVertexList& projected_;
	const std::uint16_t& back_page_;
};

} // namespace object
