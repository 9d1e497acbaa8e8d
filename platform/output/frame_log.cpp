/*
 * Builds one JSON object per frame by string concatenation; the short form hashes the pixels
 * itself, while the sink passes in the hash its PictureHasher keeps, so a picture repeated under
 * the same number is not hashed again.
 */
#include "platform/output/frame_log.h"

#include "platform/output/frame_hash.h"
#include "platform/output/json_lines.h"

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

void FrameLog::OnFrame(const Frame& frame)
{
	out_ << FrameLogLine(frame, hasher_.Hash(frame)) << '\n';
}

} // namespace platform
