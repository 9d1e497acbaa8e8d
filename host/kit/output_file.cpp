#include "host/kit/output_file.h"

namespace frontends {

std::unique_ptr<platform::OutputFile> OpenOutput(const std::string& file)
{
	if (file.empty()) {
		return nullptr;
	}
	return std::make_unique<platform::OutputFile>(file, platform::Streams::Yes);
}

} // namespace frontends
