#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace platform {

// Runs jobs one after another, in the order posted, on a thread of its own,
// so that slow output work (resampling, writing a file) overlaps with the
// emulation that produces it. A job that throws stops the queue: the jobs
// after it are dropped, and every later Post() and Wait() throws its failure.
class BackgroundWorker {
public:
	// At most `max_waiting` jobs wait; posting more waits for room.
	explicit BackgroundWorker(std::size_t max_waiting);
	// Runs the jobs still waiting, then ends the thread.
	~BackgroundWorker();
	BackgroundWorker(const BackgroundWorker&) = delete;
	BackgroundWorker& operator=(const BackgroundWorker&) = delete;

	// Queues a job. Throws the failure of an earlier job, if there was one.
	void Post(std::function<void()> job);
	// Returns once every job posted has run. Throws the failure of a job.
	void Wait();

private:
	void Run();
	void ThrowFailure(); // with mutex_ held

	const std::size_t max_waiting_;
	std::mutex mutex_;
	std::condition_variable changed_;
	std::deque<std::function<void()>> jobs_;
	bool running_job_ = false;
	bool stopping_ = false;
	std::exception_ptr failure_;
	std::thread thread_; // last: starts once the rest is set up
};

} // namespace platform
