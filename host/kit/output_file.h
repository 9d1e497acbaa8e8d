#pragma once

#include <fstream>
#include <memory>
#include <string>

namespace frontends {

// Creates (or empties) a file the run writes to; none when the name is
// empty. Throws std::runtime_error when the file cannot be created.
std::unique_ptr<std::ofstream> OpenOutput(const std::string& file);

} // namespace frontends
