#pragma once

// Records the port accesses of a Pc, for tests that assert on register
// traffic.

#include "platform/core/port_trace.h"
#include "platform/pc.h"

#include <cstdint>
#include <ostream>
#include <vector>

namespace platform {

// Installs itself as the Pc's port observer for its lifetime.
class PortRecorder : public PortObserver {
public:
	explicit PortRecorder(Pc& pc) : pc_(pc) { pc_.SetPortObserver(this); }
	~PortRecorder() override { pc_.SetPortObserver(nullptr); }
	PortRecorder(const PortRecorder&) = delete;
	PortRecorder& operator=(const PortRecorder&) = delete;

	void OnPortAccess(const PortAccess& access) override { accesses.push_back(access); }

	// The accesses to ports first..last (inclusive), in order.
	std::vector<PortAccess> To(std::uint16_t first, std::uint16_t last) const
	{
		std::vector<PortAccess> out;
		for (const PortAccess& access : accesses) {
			if (access.port >= first && access.port <= last) {
				out.push_back(access);
			}
		}
		return out;
	}
	// The writes among them.
	std::vector<PortAccess> Writes(std::uint16_t first = 0, std::uint16_t last = 0xFFFF) const
	{
		std::vector<PortAccess> out;
		for (const PortAccess& access : To(first, last)) {
			if (access.op == PortOp::Write) {
				out.push_back(access);
			}
		}
		return out;
	}
	void Clear() { accesses.clear(); }

	std::vector<PortAccess> accesses;

private:
	Pc& pc_;
};

// Port, width, kind and value, without the time: for comparing traffic.
struct PortTraffic {
	std::uint16_t port = 0;
	std::uint8_t width = 8;
	PortOp op = PortOp::Write;
	std::uint16_t value = 0;
	bool operator==(const PortTraffic&) const = default;
};

// A write as tests spell it: Write(0x3C4, 0x02), Write(0x324, 0x1234, 16).
inline PortTraffic Write(std::uint16_t port, std::uint16_t value, std::uint8_t width = 8)
{
	return PortTraffic{port, width, PortOp::Write, value};
}

inline std::vector<PortTraffic> Traffic(const std::vector<PortAccess>& accesses)
{
	std::vector<PortTraffic> out;
	for (const PortAccess& a : accesses) {
		out.push_back(PortTraffic{a.port, a.width, a.op, a.value});
	}
	return out;
}

inline std::ostream& operator<<(std::ostream& out, PortOp op)
{
	return out << (op == PortOp::Read ? "in" : op == PortOp::Write ? "out" : "poll");
}

inline std::ostream& operator<<(std::ostream& out, const PortTraffic& t)
{
	const auto flags = out.flags();
	out << t.op << int{t.width} << ' ' << std::hex << std::uppercase << t.port << "h " << t.value << 'h';
	out.flags(flags);
	return out;
}

inline std::ostream& operator<<(std::ostream& out, const PortAccess& a)
{
	out << PortTraffic{a.port, a.width, a.op, a.value} << " at " << a.time << " ps";
	if (a.op == PortOp::Poll) {
		out << " (" << a.reads << " reads)";
	}
	return out;
}

} // namespace platform
