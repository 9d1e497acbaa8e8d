#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace fuzz {

// Loads `bytes` as a module file from `folder` on a fresh PC and plays it
// for three seconds of timer interrupts, then stops the player. Whatever the
// bytes, this neither crashes nor reads outside a buffer.
void PlayModuleBytes(const std::uint8_t* bytes, std::size_t size, const std::filesystem::path& folder);

} // namespace fuzz
