#include "object/motion.h"

#include "object/fixed_point.h"
#include "object/model.h"
#include "object/sine_table.h"

namespace object {
namespace {

constexpr std::uint32_t ZoomLargest = 3145728; // 3 * 2^20
constexpr std::uint32_t ZoomSmallest = 32768;  // 2^15
constexpr std::int16_t PosXBound = 320;
constexpr std::int16_t PosYBound = 200;
constexpr std::uint16_t FullTurn = 360;

// One bounce coordinate: down by 2 while `falls` is set in the flags, until
// it reaches 0, which turns it round in the same frame; up by 2 otherwise,
// until it reaches `bound`.
void Bounce(std::int16_t& position, std::uint16_t& flags, std::uint16_t falls, std::int16_t bound)
{
	if (flags & falls) {
		position = static_cast<std::int16_t>(position - 2);
		if (position != 0) {
			return;
		}
		flags = static_cast<std::uint16_t>(flags & ~falls);
	}
	position = static_cast<std::int16_t>(position + 2);
	if (position >= bound) {
		flags = static_cast<std::uint16_t>(flags | falls);
	}
}

void Turn(std::uint16_t& angle, std::uint16_t step)
{
	angle = static_cast<std::uint16_t>(angle + step);
	if (angle >= FullTurn) {
		angle = 0;
	}
}

} // namespace

void ObjectMotion::UpdateMotion()
{
	// The bound is tested before the step, and the step goes the way the
	// flag pointed before the test.
	if (MotionFlags & ZoomGrows) {
		if (Zoom > ZoomLargest) {
			MotionFlags = static_cast<std::uint16_t>(MotionFlags & ~ZoomGrows);
		}
		Zoom += Zoom / 16;
	} else {
		if (Zoom <= ZoomSmallest) {
			MotionFlags = static_cast<std::uint16_t>(MotionFlags | ZoomGrows);
		}
		Zoom -= Zoom / 16;
	}
	Bounce(PosX, MotionFlags, PosXFalls, PosXBound);
	Bounce(PosY, MotionFlags, PosYFalls, PosYBound);
	Turn(AngleY, 3);
	Turn(AngleX, 2);
	Turn(AngleZ, 1);
}

AngleSines ObjectMotion::ReadAngleSines() const
{
	const SineTableType& sine = SineTable();
	return {sine[AngleZ], sine[AngleZ + 90], sine[AngleX], sine[AngleX + 90], sine[AngleY], sine[AngleY + 90]};
}

VertexProjection ObjectMotion::ProjectVertex(const ModelVertex& v, const AngleSines& s) const
{
	VertexProjection r{};
	// About z, at the model's scale.
	r.x1 = To16(FloorShift(Sub32(Mul32(v.x, s.cZ), Mul32(v.y, s.sZ)), 15));
	r.y1 = To16(FloorShift(Add32(Mul32(v.x, s.sZ), Mul32(v.y, s.cZ)), 15));
	r.z0 = To16(v.z);
	// About x, then about y; the divisions by 2^16 leave every axis at half
	// the model's scale.
	r.y2 = To16(FloorShift(Sub32(Mul32(r.y1, s.cX), Mul32(r.z0, s.sX)), 16));
	r.z1 = To16(FloorShift(Add32(Mul32(r.y1, s.sX), Mul32(r.z0, s.cX)), 15));
	r.x2 = To16(FloorShift(Sub32(Mul32(r.x1, s.cY), Mul32(r.z1, s.sY)), 16));
	r.z2 = To16(FloorShift(Add32(Mul32(r.x1, s.sY), Mul32(r.z1, s.cY)), 16));
	// Perspective: the zoom over the depth.
	r.d = To16(r.z2 + DepthOffset);
	r.p = To16(DivideTowardZero(static_cast<std::int32_t>(Zoom), r.d));
	r.screen.x = To16(FloorShift(Mul32(r.x2, r.p), 14) + PosX);
	r.screen.y = To16(FloorShift(Mul32(r.y2, r.p), 14) + PosY);
	return r;
}

void ObjectMotion::ProjectVertices()
{
	const AngleSines sines = ReadAngleSines();
	for (std::size_t i = 0; ModelVertices[i].x != EmptyMark; ++i) {
		ProjectedVertices[i] = ProjectVertex(ModelVertices[i], sines).screen;
	}
}

} // namespace object
