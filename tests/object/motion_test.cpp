/*
 * Steps an ObjectMotion from its default state and pins its zoom, centre, angles and projected
 * points at chosen frames. MotionStates keeps a copy after each frame, so a test can index the
 * history by frame number. UpdateMotion runs before ProjectVertices, so the points belong to the
 * same state as the angles and zoom beside them.
 */
#include "object/motion.h"

#include "object/model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace object {

// GoogleTest finds this by argument-dependent lookup, so it has to stand in the vertex's own
// namespace, outside the unnamed one.
void PrintTo(ProjectedVertex v, std::ostream* os)
{
	*os << "(" << v.x << "," << v.y << ")";
}

namespace {

using Points = std::array<ProjectedVertex, 8>;

Points FirstEight(const ObjectMotion& motion)
{
	Points points{};
	std::copy_n(motion.ProjectedVertices.begin(), points.size(), points.begin());
	return points;
}

// The motion after each of the scene's 241 frames, index 0 being the start.
std::vector<ObjectMotion> MotionStates(int frames = 241)
{
	std::vector<ObjectMotion> states(1);
	for (int frame = 1; frame <= frames; ++frame) {
		ObjectMotion next = states.back();
		next.UpdateMotion();
		next.ProjectVertices();
		states.push_back(next);
	}
	return states;
}

TEST(ObjectMotionTest, FirstFrame)
{
	const ObjectMotion m = MotionStates(1)[1];
	EXPECT_EQ(m.Zoom, 61440u);
	EXPECT_EQ(m.PosX, 2);
	EXPECT_EQ(m.PosY, 2);
	EXPECT_EQ(m.AngleY, 3);
	EXPECT_EQ(m.AngleX, 2);
	EXPECT_EQ(m.AngleZ, 1);
	EXPECT_EQ(m.MotionFlags, 0);
	EXPECT_EQ(FirstEight(m), (Points{{{3, 3}, {3, 0}, {0, 0}, {0, 3}, {2, 2}, {2, 1}, {1, 1}, {1, 2}}}));
}

// Each bound is tested before the step, so the turn shows one frame late.
TEST(ObjectMotionTest, ZoomTurnsAtItsBounds)
{
	const std::vector<ObjectMotion> states = MotionStates();
	// A step changes the zoom by a sixteenth, rounded down: 30211 + 1888 = 32099 after the lower
	// turn, 3417608 - 213600 = 3204008 after the upper.
	const std::array<std::pair<int, std::uint32_t>, 6> zooms = {
	    {{11, 32225}, {12, 30211}, {13, 32099}, {89, 3216573}, {90, 3417608}, {91, 3204008}}};
	for (const auto& [frame, zoom] : zooms) {
		EXPECT_EQ(states[frame].Zoom, zoom) << frame;
	}
	// The flag gives the next step's direction: frame 12 has still shrunk, yet it is already set.
	EXPECT_TRUE(states[12].MotionFlags & ZoomGrows);
	EXPECT_FALSE(states[90].MotionFlags & ZoomGrows);
	const auto smallest = std::min_element(
	    states.begin() + 1, states.end(), [](const ObjectMotion& a, const ObjectMotion& b) { return a.Zoom < b.Zoom; });
	EXPECT_EQ(smallest->Zoom, 28821u);
	EXPECT_EQ(smallest - states.begin(), 164);
}

TEST(ObjectMotionTest, CentreBouncesOffTheEdges)
{
	const std::vector<ObjectMotion> states = MotionStates();
	const std::array<std::pair<int, int>, 5> pos_y = {{{100, 200}, {101, 198}, {199, 2}, {200, 2}, {201, 4}}};
	for (const auto& [frame, y] : pos_y) {
		EXPECT_EQ(states[frame].PosY, y) << frame;
	}
	EXPECT_EQ(states[160].PosX, 320);
	EXPECT_EQ(states[161].PosX, 318);
	// Three degrees a frame: 119 * 3 = 357, and 120 * 3 = 360 wraps to 0.
	EXPECT_EQ(states[120].AngleY, 0);
	EXPECT_EQ(states[119].AngleY, 357);
}

TEST(ObjectMotionTest, FrameNinetyQuarterTurns)
{
	// At 3, 2 and 1 degrees a frame, frame 90 puts all three angles on quarter turns, where sines
	// and cosines are 0 or plus or minus 1.
	ObjectMotion m = MotionStates(90)[90];
	EXPECT_EQ(m.AngleY, 270);
	EXPECT_EQ(m.AngleX, 180);
	EXPECT_EQ(m.AngleZ, 90);
	EXPECT_EQ(m.Zoom, 3417608u);
	EXPECT_EQ(m.PosX, 180);
	EXPECT_EQ(m.PosY, 180);
	const VertexProjection v0 = m.ProjectVertex(ModelVertices[0], m.ReadAngleSines());
	EXPECT_EQ(v0.x2, 449);
	EXPECT_EQ(v0.y2, -450);
	EXPECT_EQ(v0.z2, 449);
	EXPECT_EQ(v0.d, 2149);
	EXPECT_EQ(v0.p, 1590);
	EXPECT_EQ(
	    FirstEight(m),
	    (Points{{{223, 136}, {254, 104}, {254, 254}, {223, 223}, {136, 136}, {104, 104}, {104, 254}, {136, 223}}}));
}

} // namespace
} // namespace object
