#pragma once

#include "platform/core/time.h"

#include <string>
#include <string_view>

namespace host {

// A JSON string literal (quotes included) for UTF-8 text.
std::string JsonString(std::string_view text);
// Emulated time in seconds with nine decimals, from the integer picoseconds,
// so equal instants always print equally.
std::string FormatSeconds(platform::EmuTime t);

} // namespace host
