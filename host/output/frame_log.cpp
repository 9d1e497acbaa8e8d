/*
 * Turns frames into JSON lines. OnFrame copies new pictures into the batch and queues a header per
 * frame; HandBatch passes the batch through the virtual Hand to Write, which hashes and prints.
 * Pixel buffers come back through the locked spare list, as Write may run on another thread than
 * OnFrame.
 */
#include "host/output/frame_log.h"

#include "host/output/frame_hash.h"
#include "host/output/json_lines.h"

#include <array>
#include <utility>

namespace host {

std::string FrameLogLine(const platform::Frame& frame)
{
	return FrameLogLine(frame, FrameHash(frame));
}

std::string FrameLogLine(const platform::Frame& frame, std::uint64_t hash)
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
	// A derived part is already gone here, so FrameLog's own Hand runs; a class that overrides it
	// must flush in its own destructor.
	Flush();
}

void FrameLog::OnFrame(const platform::Frame& frame)
{
	const bool new_picture = frame.picture == 0 || frame.picture != last_picture_;
	if (new_picture) {
		if (batch_.pictures == HashLanes) {
			HandBatch();
		}
		if (batch_.pixels.size() <= batch_.pictures) {
			std::lock_guard lock(spare_mutex_);
			if (spare_.empty()) {
				batch_.pixels.emplace_back();
			} else {
				batch_.pixels.push_back(std::move(spare_.back()));
				spare_.pop_back();
			}
		}
		batch_.pixels[batch_.pictures].assign(frame.rgb.begin(), frame.rgb.end());
		++batch_.pictures;
		last_picture_ = frame.picture;
	}
	Waiting& waiting = batch_.frames.emplace_back();
	waiting.header.time = frame.time;
	waiting.header.number = frame.number;
	waiting.header.width = frame.width;
	waiting.header.height = frame.height;
	waiting.header.start_address = frame.start_address;
	waiting.header.picture = frame.picture;
	// Pictures 7, 7, 8 in a fresh batch get 0, 0, 1. After a Flush, a repeat of 8 finds no picture
	// in the new batch and takes LastPicture.
	waiting.picture = batch_.pictures == 0 ? LastPicture : batch_.pictures - 1;
	if (frame.picture == 0) {
		HandBatch();
	}
}

void FrameLog::Flush()
{
	HandBatch();
}

void FrameLog::HandBatch()
{
	if (!batch_.frames.empty()) {
		Hand(std::move(batch_));
		// The move leaves the plain count `pictures` as it was; a fresh batch sets it back to 0.
		batch_ = Batch{};
	}
}

void FrameLog::Hand(Batch batch)
{
	Write(batch);
}

void FrameLog::Write(Batch& batch)
{
	std::array<const std::uint8_t*, HashLanes> data{};
	std::array<std::size_t, HashLanes> sizes{};
	std::array<std::uint64_t, HashLanes> hashes{};
	for (std::size_t p = 0; p < batch.pictures; ++p) {
		data[p] = batch.pixels[p].data();
		sizes[p] = batch.pixels[p].size();
	}
	Fnv1a64Lanes(data.data(), sizes.data(), batch.pictures, hashes.data());
	for (const Waiting& waiting : batch.frames) {
		const std::uint64_t hash = waiting.picture == LastPicture ? last_hash_ : hashes[waiting.picture];
		out_ << FrameLogLine(waiting.header, hash) << '\n';
	}
	if (batch.pictures > 0) {
		// Only after the lines: those marked LastPicture need the hash from the batch before.
		last_hash_ = hashes[batch.pictures - 1];
	}
	std::lock_guard lock(spare_mutex_);
	for (std::vector<std::uint8_t>& pixels : batch.pixels) {
		spare_.push_back(std::move(pixels));
	}
}

} // namespace host
