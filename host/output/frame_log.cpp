#include "host/output/frame_log.h"

#include "host/output/frame_hash.h"
#include "host/output/json_lines.h"

#include <array>

namespace platform {

std::string FrameLogLine(const Frame& frame)
{
	return FrameLogLine(frame, FrameHash(frame));
}

std::string FrameLogLine(const Frame& frame, std::uint64_t hash)
{
	std::string line = "{\"frame\": " + std::to_string(frame.number);
	line += ", \"t\": " + FormatSeconds(frame.time);
	line += ", \"width\": " + std::to_string(frame.width);
	line += ", \"height\": " + std::to_string(frame.height);
	line += ", \"start\": " + std::to_string(frame.start_address);
	line += ", \"hash\": \"" + HashHex(hash) + "\"}";
	return line;
}

FrameLog::~FrameLog()
{
	Flush();
}

void FrameLog::OnFrame(const Frame& frame)
{
	if (frame.picture == 0) {
		Flush();
		out_ << FrameLogLine(frame) << '\n';
		last_picture_ = 0;
		return;
	}
	if (frame.picture == last_picture_) {
		if (waiting_.empty()) {
			out_ << FrameLogLine(frame, last_hash_) << '\n';
			return;
		}
	} else {
		if (waiting_pictures_ == HashLanes) {
			Flush();
		}
		if (pixels_.size() <= waiting_pictures_) {
			pixels_.emplace_back();
		}
		pixels_[waiting_pictures_].assign(frame.rgb.begin(), frame.rgb.end());
		++waiting_pictures_;
		last_picture_ = frame.picture;
	}
	Waiting& waiting = waiting_.emplace_back();
	waiting.header.time = frame.time;
	waiting.header.number = frame.number;
	waiting.header.width = frame.width;
	waiting.header.height = frame.height;
	waiting.header.start_address = frame.start_address;
	waiting.header.picture = frame.picture;
	waiting.picture = waiting_pictures_ - 1;
}

void FrameLog::Flush()
{
	if (waiting_.empty()) {
		return;
	}
	std::array<const std::uint8_t*, HashLanes> data{};
	std::array<std::size_t, HashLanes> sizes{};
	std::array<std::uint64_t, HashLanes> hashes{};
	for (std::size_t p = 0; p < waiting_pictures_; ++p) {
		data[p] = pixels_[p].data();
		sizes[p] = pixels_[p].size();
	}
	Fnv1a64Lanes(data.data(), sizes.data(), waiting_pictures_, hashes.data());
	for (const Waiting& waiting : waiting_) {
		out_ << FrameLogLine(waiting.header, hashes[waiting.picture]) << '\n';
	}
	last_hash_ = hashes[waiting_pictures_ - 1];
	waiting_.clear();
	waiting_pictures_ = 0;
}

} // namespace platform
