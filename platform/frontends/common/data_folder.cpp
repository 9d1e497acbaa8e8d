#include "platform/frontends/common/data_folder.h"

#include "platform/services/dos_files.h"

#include <string>
#include <system_error>

namespace frontends {

bool HoldsDataFiles(const std::filesystem::path& folder)
{
	const platform::DosFiles files(folder);
	for (char n = '1'; n <= '5'; ++n) {
		// The DOS name in code page 437: byte FFh is the no-break space.
		const std::string name = std::string("QOLM\xFF!.00") + n;
		if (!files.Resolve(name)) {
			return false;
		}
	}
	return true;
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
