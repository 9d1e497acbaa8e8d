/*
 * Hands closures through a bounded queue to one thread, with a single mutex and condition variable
 * shared by posters, drainers and the worker. A task's exception is kept and thrown again in the
 * caller's thread.
 */
#include "host/output/serial_worker.h"

#include <utility>

namespace host {

// thread_ is the last member, so everything Run uses exists before it starts.
SerialWorker::SerialWorker(std::size_t depth) : depth_(depth), thread_([this] { Run(); }) {}

SerialWorker::~SerialWorker()
{
	Stop();
}

void SerialWorker::Post(std::function<void()> task)
{
	std::unique_lock lock(mutex_);
	changed_.wait(lock, [this] { return tasks_.size() < depth_ || failure_ || stopping_; });
	ThrowFailure();
	if (stopping_) {
		return;
	}
	tasks_.push_back(std::move(task));
	changed_.notify_all();
}

void SerialWorker::Drain()
{
	std::unique_lock lock(mutex_);
	// An empty queue is not enough: the task running has already left it.
	changed_.wait(lock, [this] { return (tasks_.empty() && !running_task_) || stopping_; });
	ThrowFailure();
}

void SerialWorker::Stop()
{
	{
		std::lock_guard lock(mutex_);
		stopping_ = true;
		tasks_.clear();
	}
	changed_.notify_all();
	if (thread_.joinable()) {
		thread_.join();
	}
}

void SerialWorker::Run()
{
	std::unique_lock lock(mutex_);
	for (;;) {
		changed_.wait(lock, [this] { return !tasks_.empty() || stopping_; });
		if (stopping_) {
			return;
		}
		std::function<void()> task = std::move(tasks_.front());
		tasks_.pop_front();
		running_task_ = true;
		lock.unlock();
		std::exception_ptr failure;
		try {
			task();
		} catch (...) {
			failure = std::current_exception();
		}
		lock.lock();
		running_task_ = false;
		if (failure && !failure_) {
			failure_ = failure;
			tasks_.clear();
		}
		changed_.notify_all();
	}
}

// Called with the lock held.
void SerialWorker::ThrowFailure()
{
	// failure_ is never cleared, so each later Post or Drain throws it again.
	if (failure_) {
		std::rethrow_exception(failure_);
	}
}

} // namespace host
