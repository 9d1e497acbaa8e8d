// Emulated time: the division under the tick arithmetic gives the exact
// quotient of 128-bit products, on its fast path and off it.

#include "platform/core/time.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace platform {
namespace {

TEST(TimeTest, WideDivisionIsExactInAndOutOfItsFastRange)
{
	const WideInt max64 = std::numeric_limits<std::uint64_t>::max();
	struct Case {
		WideInt a;
		WideInt d;
	};
	const Case cases[] = {
	    {0, 1},
	    {7, 3},
	    {max64, 1},                   // the whole low half
	    {max64 * 5 + 4, 5},           // the largest quotient that fits
	    {(max64 + 1) * 5, 5},         // a quotient one past 64 bits
	    {(max64 + 1) * 3, max64 + 2}, // a divisor past 64 bits
	    {WideInt{11'000'000} * PicosPerSecond * 32, 44'100},
	    {WideInt{PicosPerSecond} * 65536 * 1'000'000, 1'193'182},
	    {-(WideInt{1} << 70), 9}, // negative: the general division
	};
	for (const Case& c : cases) {
		const WideInt expected = c.a / c.d;
		EXPECT_TRUE(DivideWide(c.a, c.d) == expected) << static_cast<double>(c.a) << " / " << static_cast<double>(c.d);
	}
	static_assert(DivideWide(WideInt{1} << 80, 1024) == WideInt{1} << 70, "in a constant expression too");
}

} // namespace
} // namespace platform
