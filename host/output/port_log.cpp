#include "host/output/port_log.h"

#include "host/output/json_lines.h"

namespace platform {
namespace {

const char* OpName(PortOp op)
{
	switch (op) {
	case PortOp::Read:
		return "in";
	case PortOp::Write:
		return "out";
	case PortOp::Poll:
		return "poll";
	}
	return "?";
}

} // namespace

std::string PortLogLine(const PortAccess& access)
{
	std::string line = "{\"t\":" + FormatSeconds(access.time) + ",\"op\":\"" + OpName(access.op) +
	                   "\",\"width\":" + std::to_string(access.width) + ",\"port\":" + std::to_string(access.port) +
	                   ",\"value\":" + std::to_string(access.value);
	if (access.op == PortOp::Poll) {
		line += ",\"mask\":" + std::to_string(access.mask) + ",\"expected\":" + std::to_string(access.expected) +
		        ",\"reads\":" + std::to_string(access.reads) + ",\"first\":" + FormatSeconds(access.first_read);
	}
	line += '}';
	return line;
}

void PortLog::OnPortAccess(const PortAccess& access)
{
	out_ << PortLogLine(access) << '\n';
}

} // namespace platform
