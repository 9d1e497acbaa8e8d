#pragma once

#include "host/output/output_file.h"

#include <memory>
#include <string>

namespace frontends {

// A log file the run writes to (an OutputFile that may stream into a FIFO
// or device); none when the name is empty. Throws std::runtime_error when
// the target cannot take it.
std::unique_ptr<host::OutputFile> OpenOutput(const std::string& file);

} // namespace frontends
