#pragma once

#include "platform/machine.h"

#include <cstdint>

namespace driver {

// Opens a data file for reading, reads `count` bytes to the start of the
// buffer in one read and closes it. No result is tested: a missing or
// short file leaves the buffer (or its end) as it was.
void LoadDataFile(platform::Machine& pc, const char* name, std::uint8_t* buffer, std::uint16_t count);

} // namespace driver
