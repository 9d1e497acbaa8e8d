#pragma once

#include "music/module_header.h"

#include <filesystem>

namespace frontends {

// What the head of a module file says of it (music::CheckModuleHeader); a
// file that cannot be read counts as empty.
music::ModuleHeaderCheck JudgeModuleFile(const std::filesystem::path& module);

// The same, for a file the program is to play: throws std::runtime_error,
// "FILE is not a module (why)", when it is not one.
music::ModuleHeaderCheck CheckModule(const std::filesystem::path& module);

} // namespace frontends
