#pragma once

#include "host/output/frame_hash.h"
#include "platform/core/sinks.h"

#include <cstdint>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace host {

// One JSON line describing a frame: number, time, size, start address and
// FNV-1a 64 hash of its pixels.
std::string FrameLogLine(const platform::Frame& frame);
// The same with the hash of its pixels given.
std::string FrameLogLine(const platform::Frame& frame, std::uint64_t hash);

// Writes one line per frame to a stream, in the order the frames come. Each
// picture is hashed once: a frame with the picture number of the one before
// shares its hash. New pictures wait, copied, in a batch until HashLanes of
// them have come; the batch is then hashed side by side and its lines
// written, so they come in bursts. Flush (or the destructor) writes the
// rest. A frame without a picture number is hashed and written at once.
class FrameLog : public platform::FrameSink {
public:
	explicit FrameLog(std::ostream& out) : out_(out) {}
	~FrameLog() override;
	FrameLog(const FrameLog&) = delete;
	FrameLog& operator=(const FrameLog&) = delete;

	void OnFrame(const platform::Frame& frame) override;
	// Writes every line so far.
	virtual void Flush();

protected:
	// A frame waiting for the hash of picture `picture` of its batch, or of
	// the last picture hashed before the batch (LastPicture).
	struct Waiting {
		platform::Frame header; // without pixels
		std::size_t picture;
	};
	static constexpr std::size_t LastPicture = static_cast<std::size_t>(-1);
	struct Batch {
		std::vector<Waiting> frames;
		std::vector<std::vector<std::uint8_t>> pixels; // the first `pictures` hold its pictures
		std::size_t pictures = 0;
	};

	// Hashes a full batch and writes its lines; here at once. Batches must
	// be written in the order they are handed over.
	virtual void Hand(Batch batch);
	// Hashes and writes, then keeps the batch's buffers for later batches.
	void Write(Batch& batch);

private:
	void HandBatch();

	std::ostream& out_;
	Batch batch_;
	std::uint64_t last_picture_ = 0; // number of the newest picture
	std::uint64_t last_hash_ = 0;    // of the last picture written
	std::mutex spare_mutex_;
	std::vector<std::vector<std::uint8_t>> spare_; // pixel buffers of written batches
};

} // namespace host
