#pragma once

#include "host/output/frame_hash.h"
#include "platform/core/sinks.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace platform {

// One JSON line describing a frame: number, time, size, start address and
// FNV-1a 64 hash of its pixels.
std::string FrameLogLine(const Frame& frame);
// The same with the hash of its pixels given.
std::string FrameLogLine(const Frame& frame, std::uint64_t hash);

// Writes one line per frame to a stream, in the order the frames come. Each
// picture is hashed once: a frame with the picture number of the one before
// shares its hash. New pictures wait, copied, until HashLanes of them have
// come, and are then hashed side by side, so their lines are written in
// bursts; Flush (or the destructor) writes the rest. A frame without a
// picture number is hashed and written at once.
class FrameLog : public FrameSink {
public:
	explicit FrameLog(std::ostream& out) : out_(out) {}
	~FrameLog() override;
	FrameLog(const FrameLog&) = delete;
	FrameLog& operator=(const FrameLog&) = delete;

	void OnFrame(const Frame& frame) override;
	void Flush();

private:
	// A frame waiting for the hash of waiting picture `picture`.
	struct Waiting {
		Frame header; // without pixels
		std::size_t picture;
	};

	std::ostream& out_;
	std::vector<Waiting> waiting_;
	std::vector<std::vector<std::uint8_t>> pixels_; // of the waiting pictures, buffers kept
	std::size_t waiting_pictures_ = 0;
	std::uint64_t last_picture_ = 0; // number of the newest picture
	std::uint64_t last_hash_ = 0;    // its hash, once no picture waits
};

} // namespace platform
