#pragma once

#include "platform/core/sinks.h"

#include <filesystem>

namespace host {

// Writes the frame as an 8-bit RGB PNG at its native size. Throws
// std::runtime_error naming the file when it cannot be written.
void WritePng(const std::filesystem::path& path, const platform::Frame& frame);

} // namespace host
