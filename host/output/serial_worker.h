#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace host {

// Runs tasks one after another on a thread of its own, in the order they were
// posted, so that work handed over keeps its order and its results. At most
// `depth` tasks wait; posting more waits for room. A task that throws stops
// the rest: the tasks waiting are dropped, and the exception is thrown again
// by the next Post or Drain.
class SerialWorker {
public:
	explicit SerialWorker(std::size_t depth);
	~SerialWorker();
	SerialWorker(const SerialWorker&) = delete;
	SerialWorker& operator=(const SerialWorker&) = delete;

	void Post(std::function<void()> task);

	// Waits until every task posted has run.
	void Drain();

	// Drops the tasks waiting and waits for the one running; no task runs
	// after it.
	void Stop();

private:
	void Run();
	void ThrowFailure();

	std::size_t depth_;
	std::mutex mutex_;
	std::condition_variable changed_;
	std::deque<std::function<void()>> tasks_;
	bool running_task_ = false;
	bool stopping_ = false;
	std::exception_ptr failure_;
	std::thread thread_;
};

} // namespace host
