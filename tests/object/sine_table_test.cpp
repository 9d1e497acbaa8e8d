#include "object/sine_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>

namespace object {
namespace {

TEST(SineTableTest, TellingValues)
{
	const std::map<int, std::int32_t> telling = {
	    {0, 0},       {1, 572}, {2, 1144},   {30, 16383},   {45, 23170},   {84, 32588},   {90, 32767}, {96, 32588},
	    {150, 16384}, {180, 0}, {181, -571}, {210, -16383}, {225, -23169}, {270, -32767}, {359, -571}, {449, 32762}};
	for (const auto& [degrees, value] : telling) {
		EXPECT_EQ(SineTable()[degrees], value) << degrees;
	}
}

// Every entry by the rule, from a wider computation than the table's:
// nearest integer over 0..180 except the entries within 0.002 of a half,
// which are exactly the four named ones; truncation toward zero over
// 181..359; then 0..89 again.
TEST(SineTableTest, EveryEntryFollowsTheRule)
{
	std::map<int, std::int32_t> near_half;
	for (int a = 0; a < 360; ++a) {
		const long double scaled = 32767.0L * std::sin(a * std::numbers::pi_v<long double> / 180.0L);
		if (a > 180) {
			EXPECT_EQ(SineTable()[a], static_cast<std::int32_t>(std::trunc(scaled))) << a;
		} else if (std::fabs(scaled - std::floor(scaled) - 0.5L) <= 0.002L) {
			near_half[a] = SineTable()[a];
		} else {
			EXPECT_EQ(SineTable()[a], static_cast<std::int32_t>(std::lround(scaled))) << a;
		}
	}
	EXPECT_EQ(near_half, (std::map<int, std::int32_t>{{30, 16383}, {84, 32588}, {96, 32588}, {150, 16384}}));
	for (int a = 360; a < SineTableEntries; ++a) {
		EXPECT_EQ(SineTable()[a], SineTable()[a - 360]) << a;
	}
}

} // namespace
} // namespace object
