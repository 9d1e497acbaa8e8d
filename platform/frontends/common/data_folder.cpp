#include "platform/frontends/common/data_folder.h"

#include "platform/services/dos_files.h"

#include <string>
#include <system_error>

namespace frontends {

namespace {

// The DOS names of the data files in code page 437: byte FFh is the
// no-break space.
std::string DataFileName(char digit)
{
	return std::string("QOLM\xFF!.00") + digit;
}

} // namespace

bool HoldsDataFiles(const std::filesystem::path& folder)
{
	return MissingDataWarning(folder).empty();
}

std::string MissingDataWarning(const std::filesystem::path& folder)
{
	const platform::DosFiles files(folder);
	std::string missing;
	for (char digit = '1'; digit <= '5'; ++digit) {
		if (!files.Resolve(DataFileName(digit))) {
			missing += (missing.empty() ? "" : ", ") + platform::Cp437ToUtf8(DataFileName(digit));
		}
	}
	if (missing.empty()) {
		return "";
	}
	return "the data folder " + folder.string() + " lacks " + missing + "; the show runs without them";
}

std::filesystem::path ExecutableFolder()
{
	std::error_code error;
	const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
	return error ? std::filesystem::path(".") : exe.parent_path();
}

std::filesystem::path DefaultDataFolder()
{
	std::error_code error;
	const std::filesystem::path current = std::filesystem::current_path(error);
	if (!error && HoldsDataFiles(current)) {
		return current;
	}
	return ExecutableFolder() / "data";
}

} // namespace frontends
