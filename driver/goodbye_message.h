#pragma once

#include <array>

namespace driver {

// Printed on the cleared text screen at the end: two screen lines through the 80-column
// wrap, ended by the DOS string terminator '$'.
extern const std::array<char, 142> GoodbyeMessage;

} // namespace driver
