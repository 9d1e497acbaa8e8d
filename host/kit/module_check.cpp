/*
 * Reads the head of a module file and has music::CheckModuleHeader judge it together with the
 * file's size; CheckModule turns a refusal into an exception.
 */
#include "host/kit/module_check.h"

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace frontends {

music::ModuleHeaderCheck JudgeModuleFile(const std::filesystem::path& module)
{
	std::ifstream in(module, std::ios::binary);
	std::vector<std::uint8_t> head(music::Layout31.headBytes);
	in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
	// Only bytes really read are judged: a short file shrinks the buffer, and one that did not
	// open leaves it empty.
	head.resize(static_cast<std::size_t>(in.gcount()));
	std::error_code error;
	const std::uintmax_t size = std::filesystem::file_size(module, error);
	return music::CheckModuleHeader(head, error ? head.size() : size);
}

music::ModuleHeaderCheck CheckModule(const std::filesystem::path& module)
{
	music::ModuleHeaderCheck check = JudgeModuleFile(module);
	if (!check.module) {
		throw std::runtime_error(module.string() + " is not a module (" + check.why + ")");
	}
	return check;
}

} // namespace frontends
