#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

// Runs arbitrary bytes as a program of port writes and reads, video stores,
// BIOS calls and waits on a fresh PC, then lets frames and audio form. Any
// byte string must run to its end without a fault.
void RunHardwareProgram(const std::uint8_t* data, std::size_t size);

} // namespace fuzz
