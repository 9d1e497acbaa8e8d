#pragma once

#include "music/gus_registers.h"
#include "platform/machine.h"

#include <cstdint>

namespace music {

// LoadModule's error codes.
inline constexpr std::uint8_t LoadOk = 0;
inline constexpr std::uint8_t LoadOpenFailed = 1;
inline constexpr std::uint8_t LoadNoMemory = 3;

// The module player: set-up, loading, timer hook and shutdown. Its entry
// points are still empty; the card's register operations are in GusPorts.
class Player {
public:
	explicit Player(platform::Machine& pc) : pc_(pc), gus_(pc) {}

	void PlayerInit() {}
	void PlayerDefaults() {}
	std::uint8_t LoadModule(const char* /*file_name*/) { return LoadOk; }
	void PlayerStart() {}
	void PlayerStop() {}
	void FreeModule() {}

private:
	[[maybe_unused]] platform::Machine& pc_;
	[[maybe_unused]] GusPorts gus_;
};

} // namespace music
