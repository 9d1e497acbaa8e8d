/*
 * Hands jobs from posting threads to one worker thread through a bounded queue. One mutex guards
 * the queue and the flags, and one condition variable signals their changes to posters, waiters
 * and the worker alike, so each wait rechecks its own condition.
 */
#include "platform/output/background_worker.h"

#include <utility>

namespace platform {

BackgroundWorker::BackgroundWorker(std::size_t max_waiting) : max_waiting_(max_waiting), thread_([this] { Run(); }) {}

BackgroundWorker::~BackgroundWorker()
{
	{
		const std::lock_guard lock(mutex_);
		stopping_ = true;
	}
	changed_.notify_all();
	thread_.join();
}

void BackgroundWorker::Post(std::function<void()> job)
{
	std::unique_lock lock(mutex_);
	changed_.wait(lock, [this] { return failure_ || jobs_.size() < max_waiting_; });
	ThrowFailure();
	jobs_.push_back(std::move(job));
	lock.unlock();
	changed_.notify_all();
}

void BackgroundWorker::Wait()
{
	std::unique_lock lock(mutex_);
	// An empty queue is not enough: the job now running has already been popped, and running_job_
	// stands for it.
	changed_.wait(lock, [this] { return failure_ || (jobs_.empty() && !running_job_); });
	ThrowFailure();
}

void BackgroundWorker::ThrowFailure()
{
	if (failure_) {
		std::rethrow_exception(failure_);
	}
}

void BackgroundWorker::Run()
{
	std::unique_lock lock(mutex_);
	for (;;) {
		changed_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
		if (jobs_.empty()) {
			return; // stopping, with nothing left to run
		}
		std::function<void()> job = std::move(jobs_.front());
		jobs_.pop_front();
		running_job_ = true;
		// Unlocked while the job runs, so Post() can queue more meanwhile.
		lock.unlock();
		std::exception_ptr failure;
		try {
			job();
		} catch (...) {
			failure = std::current_exception();
		}
		lock.lock();
		running_job_ = false;
		if (failure) {
			failure_ = failure;
			jobs_.clear();
		}
		changed_.notify_all();
	}
}

} // namespace platform
