#pragma once

#include <array>
#include <cstdint>

namespace leaflet {

// The leaflet: lines of 40 characters, each followed by LineEnd (0x01) or, on a page's last
// line, PageMark (0x02); TextEnd ('%') follows the last PageMark.
extern const std::array<std::uint8_t, 26200> LeafletText;

} // namespace leaflet
