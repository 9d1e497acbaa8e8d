#pragma once

#include "platform/core/time.h"

#include <cstdint>

namespace platform {

// What a port access did. A poll is one PollUntil: reads of one port until
// (value & mask) == expected.
enum class PortOp : std::uint8_t { Read, Write, Poll };

// One access of the program (or of the BIOS on its behalf) to an I/O port.
struct PortAccess {
	EmuTime time = 0; // the instant of the access; of a poll, its last read
	std::uint16_t port = 0;
	std::uint8_t width = 8; // 8 or 16 bits
	PortOp op = PortOp::Write;
	std::uint16_t value = 0; // written, or read (of a poll, the last read)
	// Of a poll only: what it waited for, how many reads it made, and the
	// instant of its first read.
	std::uint8_t mask = 0;
	std::uint8_t expected = 0;
	std::uint64_t reads = 0;
	EmuTime first_read = 0;

	bool operator==(const PortAccess&) const = default;
};

// Sees every port access, in the order they happen. An interrupt taken
// during a poll shows its accesses before the poll's record, which comes
// when the poll ends.
class PortObserver {
public:
	virtual ~PortObserver() = default;
	virtual void OnPortAccess(const PortAccess& access) = 0;
};

} // namespace platform
