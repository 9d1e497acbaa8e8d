#pragma once

#include "host/output/frame_log.h"
#include "host/output/serial_worker.h"

namespace host {

// The frame log with its hashing and writing on a worker thread of its own,
// while the machine goes on; the caller's thread only copies new pictures.
// The lines are those of FrameLog. Flush (or the destructor) waits for them;
// a failure on the worker is thrown by the next call.
class BackgroundFrameLog : public FrameLog {
public:
	explicit BackgroundFrameLog(std::ostream& out) : FrameLog(out), worker_(WaitingBatches) {}
	~BackgroundFrameLog() override;

	void Flush() override;

private:
	// Batches waiting for the worker: a few megabytes of pictures.
	static constexpr std::size_t WaitingBatches = 2;

	void Hand(Batch batch) override;

	SerialWorker worker_;
};

} // namespace host
