#include "host/kit/output_file.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace frontends {

std::unique_ptr<std::ofstream> OpenOutput(const std::string& file)
{
	if (file.empty()) {
		return nullptr;
	}
	auto stream = std::make_unique<std::ofstream>(file, std::ios::trunc);
	if (!*stream) {
		throw std::runtime_error("cannot create " + file + ": " + std::strerror(errno));
	}
	return stream;
}

} // namespace frontends
