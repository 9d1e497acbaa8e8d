#pragma once

#include "platform/pc.h"

#include <cstdint>

namespace driver {

// The data files, opened from the current directory: "QOLM", the byte FFh,
// "!" and a three-digit extension.
inline constexpr char RevealTopFileName[] = "QOLM\xFF!.001";
inline constexpr char RevealBottomFileName[] = "QOLM\xFF!.002";
inline constexpr char ModuleFileName[] = "QOLM\xFF!.003";
inline constexpr char TitleFontFileName[] = "QOLM\xFF!.004";
inline constexpr char LeafletBackgroundFileName[] = "QOLM\xFF!.005";

// Opens a data file for reading, reads `count` bytes to the start of the
// buffer in one read and closes it. No result is tested: a missing or
// short file leaves the buffer (or its end) as it was.
void LoadDataFile(platform::Pc& pc, const char* name, std::uint8_t* buffer, std::uint16_t count);

} // namespace driver
