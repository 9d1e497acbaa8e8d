#pragma once

#include "platform/core/sinks.h"
#include "platform/output/frame_hash.h"

#include <cstdint>
#include <ostream>
#include <string>

namespace platform {

// One JSON line describing a frame: number, time, size, start address and
// FNV-1a 64 hash of its pixels.
std::string FrameLogLine(const Frame& frame);
// The same with the hash of its pixels given.
std::string FrameLogLine(const Frame& frame, std::uint64_t hash);

// Writes one line per frame to a stream, in the order the frames come.
class FrameLog : public FrameSink {
public:
	explicit FrameLog(std::ostream& out) : out_(out) {}
	void OnFrame(const Frame& frame) override;

private:
	std::ostream& out_;
	PictureHasher hasher_;
};

} // namespace platform
