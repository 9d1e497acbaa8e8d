/*
 * Opens a log file for writing, or gives a null pointer for an empty name.
 */
#include "host/kit/output_file.h"

namespace frontends {

std::unique_ptr<host::OutputFile> OpenOutput(const std::string& file)
{
	if (file.empty()) {
		return nullptr;
	}
	return std::make_unique<host::OutputFile>(file, host::Streams::Yes);
}

} // namespace frontends
