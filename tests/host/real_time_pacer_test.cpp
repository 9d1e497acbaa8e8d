// The pacer on a real PC's clock: when its next step comes, how long it
// waits on the host, and input ending a wait early.

#include "host/kit/pace_keeper.h"
#include "host/kit/real_time_pacer.h"
#include "tests/support/test_pc.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace frontends {
namespace {

using platform::EmuTime;
using platform::PicosPerMilli;

struct Steps {
	std::vector<EmuTime> at;
	std::vector<double> waits;
};

// Without a plan the steps come a Period apart; with one, at the instant
// it names, within 1 ps after the step and MaxStep.
TEST(RealTimePacer, StepsComeWhenTheFrontEndNeedsThem)
{
	struct Case {
		const char* name;
		std::function<EmuTime(EmuTime)> next_step;
		EmuTime after; // the second step's distance from the first
	};
	const std::vector<Case> cases = {
	    {"no plan", {}, RealTimePacer::Period},
	    {"a frame later", [](EmuTime at) { return at + 14 * PicosPerMilli; }, 14 * PicosPerMilli},
	    {"nothing to come", [](EmuTime) { return platform::TimedDevice::Never; }, RealTimePacer::MaxStep},
	    {"now", [](EmuTime at) { return at; }, 1},
	};
	for (const Case& c : cases) {
		platform::Pc pc(test_support::TestPcConfig());
		Steps steps;
		RealTimePacer pacer({[&](EmuTime at) { steps.at.push_back(at); }, c.next_step,
		                     [&](double seconds) {
			                     steps.waits.push_back(seconds);
			                     return false;
		                     }});
		pc.clock().Attach(&pacer);
		pc.AdvanceBy(c.after + c.after / 2);
		ASSERT_EQ(steps.at.size(), 2u) << c.name;
		EXPECT_EQ(steps.at[1] - steps.at[0], c.after) << c.name;
		// The first step starts the pace: its wait is the whole way to the next.
		ASSERT_FALSE(steps.waits.empty()) << c.name;
		EXPECT_GT(steps.waits[0], platform::ToSeconds(c.after) - 0.005) << c.name;
		EXPECT_LE(steps.waits[0], platform::ToSeconds(c.after) + 1e-9) << c.name;
	}
}

// Input during a wait brings the next step to the instant it came, not the
// one planned; the step after it keeps the plan.
TEST(RealTimePacer, InputEndsTheWait)
{
	platform::Pc pc(test_support::TestPcConfig());
	Steps steps;
	bool input = true;
	constexpr EmuTime Plan = 200 * PicosPerMilli;
	RealTimePacer pacer({[&](EmuTime at) { steps.at.push_back(at); }, [](EmuTime at) { return at + Plan; },
	                     [&](double) { return std::exchange(input, false); }});
	pc.clock().Attach(&pacer);
	pc.AdvanceBy(Plan + Plan / 4);
	ASSERT_GE(steps.at.size(), 3u);
	EXPECT_GT(steps.at[1], steps.at[0]);
	// The input came at once on the host: far sooner than the plan.
	EXPECT_LT(steps.at[1] - steps.at[0], Plan / 2);
	EXPECT_EQ(steps.at[2] - steps.at[1], Plan);
}

// The host clock counts seconds from its boot: after hours of uptime a
// double's step there is longer than the shortest waits, which must not be
// lost, nor a lag be seen where there is none.
TEST(PaceKeeper, ShortWaitsHoldAfterALongUptime)
{
	for (const double boot_seconds : {0.5, 16'384.0, 8'640'000.0}) {
		PaceKeeper pace;
		EXPECT_EQ(pace.SecondsUntilDue(0, boot_seconds), 0) << boot_seconds;
		EXPECT_DOUBLE_EQ(pace.SecondsUntilDue(1, boot_seconds), 1e-12) << boot_seconds;
		EXPECT_NEAR(pace.SecondsUntilDue(14 * PicosPerMilli, boot_seconds + 0.004), 0.010, 1e-8) << boot_seconds;
		EXPECT_EQ(pace.SecondsUntilDue(14 * PicosPerMilli, boot_seconds + 0.05), 0) << boot_seconds;
	}
}

} // namespace
} // namespace frontends
