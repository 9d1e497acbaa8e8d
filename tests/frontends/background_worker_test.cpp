#include "platform/output/background_worker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace platform {
namespace {

TEST(BackgroundWorkerTest, RunsEveryJobInOrderOffTheCallersThread)
{
	std::vector<int> done; // touched by the worker only, read after Wait()
	bool elsewhere = true;
	const std::thread::id caller = std::this_thread::get_id();
	{
		BackgroundWorker worker(1); // a full queue makes Post() wait
		for (int i = 0; i < 100; ++i) {
			worker.Post([&, i] {
				done.push_back(i);
				elsewhere = elsewhere && std::this_thread::get_id() != caller;
			});
		}
		worker.Wait();
		ASSERT_EQ(done.size(), 100u);
		// The destructor runs what is still waiting.
		worker.Post([] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
		worker.Post([&] { done.push_back(100); });
	}
	ASSERT_EQ(done.size(), 101u);
	for (int i = 0; i <= 100; ++i) {
		EXPECT_EQ(done[static_cast<std::size_t>(i)], i);
	}
	EXPECT_TRUE(elsewhere);
}

TEST(BackgroundWorkerTest, AFailedJobStopsTheQueueAndIsThrownToThePoster)
{
	BackgroundWorker worker(4);
	bool later_ran = false;
	worker.Post([] { throw std::runtime_error("disk full"); });
	try {
		// Either this Post() or the Wait() finds the failure.
		worker.Post([&] { later_ran = true; });
		worker.Wait();
		FAIL() << "no failure thrown";
	} catch (const std::runtime_error& error) {
		EXPECT_STREQ(error.what(), "disk full");
	}
	EXPECT_THROW(worker.Post([] {}), std::runtime_error);
	EXPECT_THROW(worker.Wait(), std::runtime_error);
	EXPECT_FALSE(later_ran);
}

} // namespace
} // namespace platform
