#pragma once

#include "platform/core/port_trace.h"

#include <ostream>
#include <string>

namespace host {

// One JSON line describing a port access, numbers in decimal:
//   {"t":0.000012345,"op":"out","width":8,"port":964,"value":2}
//   {"t":..,"op":"in","width":8,"port":96,"value":28}
//   {"t":..,"op":"poll","width":8,"port":986,"value":9,"mask":8,"expected":8,"reads":5210,"first":..}
std::string PortLogLine(const platform::PortAccess& access);

// Writes one line per port access to a stream, in the order they happen.
class PortLog : public platform::PortObserver {
public:
	explicit PortLog(std::ostream& out) : out_(out) {}
	void OnPortAccess(const platform::PortAccess& access) override;

private:
	std::ostream& out_;
};

} // namespace host
