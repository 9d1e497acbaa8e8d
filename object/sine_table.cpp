#include "object/sine_table.h"

#include <cmath>
#include <numbers>

namespace object {
namespace {

constexpr double SineScale = 32767.0;

// The entries of 0..180 degrees whose scaled sine lies at or within 0.002 of
// a half, and the integer each resolves to: 30 and 150 are exactly 16383.5,
// 84 and 96 are 32587.499 to three places.
struct NearHalfEntry {
	int degrees;
	std::int32_t value;
};
constexpr std::array<NearHalfEntry, 4> NearHalfEntries = {{{30, 16383}, {84, 32588}, {96, 32588}, {150, 16384}}};

double ScaledSine(int degrees)
{
	return SineScale * std::sin(degrees * std::numbers::pi / 180.0);
}

SineTableType BuildSineTable()
{
	SineTableType table{};
	// 0..180: the nearest integer.
	for (int a = 0; a <= 180; ++a) {
		table[a] = static_cast<std::int32_t>(std::lround(ScaledSine(a)));
	}
	for (const NearHalfEntry& entry : NearHalfEntries) {
		table[entry.degrees] = entry.value;
	}
	// 181..359: truncated toward zero, from the mirror angle a - 180 of the
	// first half, where the sine is exact at 90 degrees.
	for (int a = 181; a < 360; ++a) {
		table[a] = -static_cast<std::int32_t>(std::trunc(ScaledSine(a - 180)));
	}
	// 360..449 repeat 0..89.
	for (int a = 360; a < SineTableEntries; ++a) {
		table[a] = table[a - 360];
	}
	return table;
}

} // namespace

const SineTableType& SineTable()
{
	static const SineTableType table = BuildSineTable();
	return table;
}

} // namespace object
