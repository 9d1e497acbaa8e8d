#pragma once

#include <array>
#include <cstdint>

namespace object {

// Marks of the model's lists and of the edge tables.
inline constexpr std::uint16_t EmptyMark = 0xDEAD;   // end of the vertex list; an unset edge-table entry
inline constexpr std::uint16_t FaceEndMark = 0xDAFF; // end of one face's edge pairs
inline constexpr std::uint16_t EndMark = 0xBADE;     // end of the face list; the edge tables' guard words

// One model point, in model units.
struct ModelVertex {
	std::int32_t x;
	std::int32_t y;
	std::int32_t z;
};

// The cube: edges of 1800 units about the model origin, then the end record,
// filled with EmptyMark (only its x is tested).
inline constexpr std::array<ModelVertex, 9> ModelVertices = {{
    {900, 900, -900},
    {900, -900, -900},
    {-900, -900, -900},
    {-900, 900, -900},
    {900, 900, 900},
    {900, -900, 900},
    {-900, -900, 900},
    {-900, 900, 900},
    {EmptyMark, EmptyMark, EmptyMark},
}};

// Per face: its colour word (palette index in the low byte), the (start,
// end) vertex pair of each edge in order around it, FaceEndMark. After the
// last face, EndMark in place of a colour word and of a vertex index. Each
// face is listed so that, turned toward the viewer, it has a cross product
// that is not positive.
inline constexpr std::array<std::uint16_t, 63> ModelFaces = {
    64,      0,       1,       1, 2, 2, 3, 3, 0, FaceEndMark, // z = -900
    64,      4,       7,       7, 6, 6, 5, 5, 4, FaceEndMark, // z = 900
    128,     1,       5,       5, 6, 6, 2, 2, 1, FaceEndMark, // y = -900
    128,     4,       0,       0, 3, 3, 7, 7, 4, FaceEndMark, // y = 900
    192,     4,       5,       5, 1, 1, 0, 0, 4, FaceEndMark, // x = 900
    192,     3,       2,       2, 6, 6, 7, 7, 3, FaceEndMark, // x = -900
    EndMark, EndMark, EndMark,
};
} // namespace object
