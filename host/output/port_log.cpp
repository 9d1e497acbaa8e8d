/*
 * Turns each observed port access into one JSON line, built whole as a string and then written to
 * the log's stream.
 */
#include "host/output/port_log.h"

#include "host/output/json_lines.h"

namespace host {
namespace {

const char* OpName(platform::PortOp op)
{
	switch (op) {
	case platform::PortOp::Read:
		return "in";
	case platform::PortOp::Write:
		return "out";
	case platform::PortOp::Poll:
		return "poll";
	}
	// Reached only by a value outside the enumerators; the line stays valid JSON.
	return "?";
}

} // namespace

std::string PortLogLine(const platform::PortAccess& access)
{
	std::string line = "{\"t\":" + FormatSeconds(access.time) + ",\"op\":\"" + OpName(access.op) +
	                   "\",\"width\":" + std::to_string(access.width) + ",\"port\":" + std::to_string(access.port) +
	                   ",\"value\":" + std::to_string(access.value);
	// The object is still open here, so a poll's extra fields each start with a comma.
	if (access.op == platform::PortOp::Poll) {
		line += ",\"mask\":" + std::to_string(access.mask) + ",\"expected\":" + std::to_string(access.expected) +
		        ",\"reads\":" + std::to_string(access.reads) + ",\"first\":" + FormatSeconds(access.first_read);
	}
	line += '}';
	return line;
}

void PortLog::OnPortAccess(const platform::PortAccess& access)
{
	// A plain newline doesn't flush, so frequent accesses don't each force a write.
	out_ << PortLogLine(access) << '\n';
}

} // namespace host
