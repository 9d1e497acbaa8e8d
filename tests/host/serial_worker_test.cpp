#include "host/output/serial_worker.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace platform {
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
	int ran_after = 0;
	SerialWorker worker(8);
	worker.Post([] { throw std::runtime_error("cannot write out.mp4: disk full"); });
	worker.Post([&ran_after] { ++ran_after; });
	EXPECT_THROW(worker.Drain(), std::runtime_error);
	EXPECT_THROW(worker.Post([&ran_after] { ++ran_after; }), std::runtime_error);
	EXPECT_EQ(ran_after, 0);
}

} // namespace
} // namespace platform
