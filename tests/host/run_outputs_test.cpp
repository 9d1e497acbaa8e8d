#include "host/kit/run_outputs.h"

#include <gtest/gtest.h>

#include <vector>

namespace frontends {
namespace {

struct Sink : platform::AudioSink {
	explicit Sink(bool heard_live) : live(heard_live) {}
	void OnAudio(const std::int16_t*, std::size_t, double) override {}
	bool Live() const override { return live; }
	bool live;
};

// The card hands a fan-out long blocks only when no sink behind it is heard
// as it comes, so a recording to files alone is not held to a device's pace.
TEST(AudioFanOutTest, IsLiveWhileAnySinkIs)
{
	struct Case {
		std::vector<bool> sinks;
		bool live;
	};
	for (const Case& c : {Case{{}, false}, Case{{false}, false}, Case{{false, false}, false}, Case{{true}, true},
	                      Case{{false, true}, true}}) {
		std::vector<Sink> sinks(c.sinks.begin(), c.sinks.end());
		AudioFanOut fan_out;
		for (Sink& sink : sinks) {
			fan_out.Add(&sink);
		}
		EXPECT_EQ(fan_out.Live(), c.live) << c.sinks.size() << " sinks";
	}
}

} // namespace
} // namespace frontends
