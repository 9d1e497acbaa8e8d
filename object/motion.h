#pragma once

#include "object/model.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace object {

// MotionFlags bits: set, Zoom grows, PosX falls, PosY falls.
inline constexpr std::uint16_t ZoomGrows = 0x01;
inline constexpr std::uint16_t PosXFalls = 0x02;
inline constexpr std::uint16_t PosYFalls = 0x04;

// One vertex on the screen.
struct ProjectedVertex {
	std::int16_t x;
	std::int16_t y;
	bool operator==(const ProjectedVertex&) const = default;
};

inline constexpr std::size_t MaxVertices = 50;
using ProjectedVertexList = std::array<ProjectedVertex, MaxVertices>;

// Added to the turned depth before the perspective division.
inline constexpr std::int32_t DepthOffset = 1700;

// The sines and cosines of the three angles of one frame.
struct AngleSines {
	std::int32_t sZ, cZ, sX, cX, sY, cY;
};

// The steps of one vertex's projection: turned about z (x1, y1; z0 is z
// taken to 16 bits), about x (y2, z1) and about y (x2, z2), the depth
// divisor d, the perspective factor p and the screen point.
struct VertexProjection {
	std::int16_t x1, y1, z0, y2, z1, x2, z2, d, p;
	ProjectedVertex screen;
};

// The object's motion state with its one-step-a-frame update, and the
// fixed-point rotation and perspective projection of the model from it.
class ObjectMotion {
public:
	// Advances the zoom, the bounce and the three angles by one frame.
	void UpdateMotion();
	// Turns every model vertex about z, x and y by the angles and projects
	// it to the screen about the centre.
	void ProjectVertices();

	// The steps of ProjectVertices: the sines of the current angles, and
	// one vertex turned and projected with them.
	AngleSines ReadAngleSines() const;
	VertexProjection ProjectVertex(const ModelVertex& v, const AngleSines& s) const;

	std::uint32_t Zoom = 65536;
	std::int16_t PosX = 0; // screen position of the object's centre
	std::int16_t PosY = 0;
	std::uint16_t MotionFlags = 0;
	std::uint16_t AngleX = 0; // whole degrees, 0..359
	std::uint16_t AngleY = 0;
	std::uint16_t AngleZ = 0;

	ProjectedVertexList ProjectedVertices{};
};

} // namespace object
