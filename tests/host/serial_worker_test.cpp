#include "host/output/serial_worker.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <vector>

namespace host {
namespace {

TEST(SerialWorker, RunsTasksInTheOrderPosted)
{
	std::vector<int> done;
	SerialWorker worker(2);
	for (int i = 0; i < 100; ++i) {
		worker.Post([&done, i] { done.push_back(i); });
	}
	worker.Drain();
	ASSERT_EQ(done.size(), 100u);
	for (int i = 0; i < 100; ++i) {
		EXPECT_EQ(done[static_cast<std::size_t>(i)], i);
	}
}

TEST(SerialWorker, AFailedTaskDropsTheRestAndIsThrownByTheNextCall)
{
	// The failing task waits until the next one is queued behind it, so the
	// failure cannot reach the second Post first.
	int ran_after = 0;
	std::promise<void> queued;
	SerialWorker worker(8);
	worker.Post([ready = queued.get_future().share()] {
		ready.wait();
		throw std::runtime_error("cannot write out.mp4: disk full");
	});
	worker.Post([&ran_after] { ++ran_after; });
	queued.set_value();
	EXPECT_THROW(worker.Drain(), std::runtime_error);
	EXPECT_THROW(worker.Post([&ran_after] { ++ran_after; }), std::runtime_error);
	EXPECT_EQ(ran_after, 0);
}

} // namespace
} // namespace host
