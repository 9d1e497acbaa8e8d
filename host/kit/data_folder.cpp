#include "host/kit/data_folder.h"

#include "music/player.h"
#include "platform/pc.h"
#include "platform/services/dos_files.h"

#include <optional>
#include <string>
#include <system_error>

namespace frontends {

namespace {

// Whether a module ends before the data its header promises, as the show's
// player finds when it loads the module on a PC of its own.
bool ModuleIsShort(const std::filesystem::path& folder, const std::string& dos_name)
{
	platform::Pc pc(platform::PcConfig{.current_directory = folder});
	pc.vga().SetFormsPictures(false);
	music::Player player(pc);
	pc.DosResize(pc.ProgramSegment(), 0x100);
	player.PlayerInit();
	player.PlayerDefaults();
	return player.LoadModule(dos_name.c_str()) == music::LoadOk && player.fileShort();
}

// The DOS names of the data files in code page 437: byte FFh is the
// no-break space.
std::string DataFileName(char digit)
{
	return std::string("QOLM\xFF!.00") + digit;
}

} // namespace

bool HoldsDataFiles(const std::filesystem::path& folder)
{
	const platform::DosFiles files(folder);
	for (char digit = '1'; digit <= '5'; ++digit) {
		if (!files.Resolve(DataFileName(digit))) {
			return false;
		}
	}
	return true;
}

std::vector<std::string> DataFileWarnings(const std::filesystem::path& folder)
{
	struct Expected {
		char digit;
		std::uintmax_t bytes; // what the show reads; 0: as the module's header says
		const char* without;  // what the show does without it
		const char* short_of; // and with a short file
	};
	constexpr Expected Files[] = {
	    {'1', 64000, "the reveal's upper picture shows black", "the rest of the picture shows black"},
	    {'2', 64000, "the reveal's lower picture shows black", "the rest of the picture shows black"},
	    {'3', 0, "the show runs without music", "the rest plays as silence"},
	    {'4', 37050, "the title screens show no text", "the glyphs it lacks stay empty"},
	    {'5', 64000, "the leaflet's background shows black", "the rest of the picture shows black"},
	};
	const platform::DosFiles files(folder);
	std::vector<std::string> warnings;
	for (const Expected& file : Files) {
		const std::string name = platform::Cp437ToUtf8(DataFileName(file.digit));
		const std::optional<std::filesystem::path> path = files.Resolve(DataFileName(file.digit));
		if (!path) {
			warnings.push_back(name + " is missing from " + folder.string() + ": " + file.without);
			continue;
		}
		std::error_code error;
		const std::uintmax_t size = std::filesystem::file_size(*path, error);
		if (file.bytes != 0 && size < file.bytes) {
			warnings.push_back(name + " in " + folder.string() + " has " + std::to_string(size) + " of its " +
			                   std::to_string(file.bytes) + " bytes: " + file.short_of);
		} else if (file.bytes == 0 && ModuleIsShort(folder, DataFileName(file.digit))) {
			warnings.push_back(name + " in " + folder.string() +
			                   " ends before the data its header promises: " + file.short_of);
		}
	}
	return warnings;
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
