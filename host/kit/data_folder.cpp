/*
 * Picks the folder the show reads its data from and reports what is wrong with the files there.
 * Names are looked up through platform::DosFiles, so the checks find files as the emulated DOS
 * does. DefaultDataFolder chooses by presence alone, through HoldsDataFiles; DataFileWarnings
 * looks deeper, at readability, size and the module's header. AddDataFilesToRunInputs registers
 * the same files as inputs of the run. Problems with the files come back as text for the caller to
 * show.
 */
#include "host/kit/data_folder.h"

#include "host/kit/module_check.h"
#include "host/output/output_file.h"
#include "platform/services/dos_files.h"
#include "shared/data_file_names.h"
#include "shared/shared_data.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <system_error>

namespace frontends {

namespace {

// The data files in the order of their extensions.
constexpr const char* DataFileNames[] = {shared::RevealTopFileName, shared::RevealBottomFileName,
                                         shared::ModuleFileName, shared::TitleFontFileName,
                                         shared::LeafletBackgroundFileName};

} // namespace

bool HoldsDataFiles(const std::filesystem::path& folder)
{
	const platform::DosFiles files(folder);
	for (const char* name : DataFileNames) {
		// Only the name has to be found; size and content are left to DataFileWarnings.
		if (!files.Resolve(name)) {
			return false;
		}
	}
	return true;
}

std::vector<std::string> DataFileWarnings(const std::filesystem::path& folder)
{
	// One row per data file. A size of 0 sends the file to the header check instead of the size
	// check, and only that row needs not_module.
	struct Expected {
		const char* dos_name;
		std::uintmax_t bytes; // what the show reads; 0: as the module's header says
		const char* without;  // what the show does without it
		const char* short_of; // and with a short file
		const char* not_module = nullptr;
	};
	constexpr Expected Files[] = {
	    {shared::RevealTopFileName, shared::RawImageBytes, "the reveal's upper picture shows black",
	     "the rest of the picture shows black"},
	    {shared::RevealBottomFileName, shared::RawImageBytes, "the reveal's lower picture shows black",
	     "the rest of the picture shows black"},
	    {shared::ModuleFileName, 0, "the show runs without music", "the rest plays as silence",
	     "the show loads it all the same, and its music is noise or silence"},
	    {shared::TitleFontFileName, shared::TitleFontBytes, "the title screens show no text",
	     "the glyphs it lacks stay empty"},
	    {shared::LeafletBackgroundFileName, shared::RawImageBytes, "the leaflet's background shows black",
	     "the rest of the picture shows black"},
	};
	const platform::DosFiles files(folder);
	std::vector<std::string> warnings;
	for (const Expected& file : Files) {
		const std::string name = platform::Cp437ToUtf8(file.dos_name);
		const std::vector<std::filesystem::path> matches = files.Matches(file.dos_name);
		if (matches.empty()) {
			warnings.push_back(name + " is missing from " + folder.string() + ": " + file.without);
			continue;
		}
		// The front match is taken as the file the show reads, and the checks below look at that
		// one only.
		const std::filesystem::path& path = matches.front();
		// This warning does not end the checks, so one file can yield a second line about its size
		// or header.
		if (matches.size() > 1) {
			std::string others;
			for (std::size_t i = 1; i < matches.size(); ++i) {
				others += (i > 1 ? ", " : "") + matches[i].filename().string();
			}
			warnings.push_back(name + " in " + folder.string() + " is found as " + path.filename().string() +
			                   " and also as " + others + ": the show reads " + path.filename().string());
		}
		// Opening the file is the test; on failure errno gives the reason, and the size and header
		// checks are skipped.
		if (std::ifstream probe(path, std::ios::binary); !probe) {
			warnings.push_back(name + " in " + folder.string() + " cannot be read (" + std::strerror(errno) +
			                   "): " + file.without);
			continue;
		}
		std::error_code error;
		const std::uintmax_t size = std::filesystem::file_size(path, error);
		// A longer file passes, since the show reads just the expected count. If the size cannot
		// be had, file_size returns the largest value, so no shortage is reported here.
		if (file.bytes != 0 && size < file.bytes) {
			warnings.push_back(name + " in " + folder.string() + " has " + std::to_string(size) + " of its " +
			                   std::to_string(file.bytes) + " bytes: " + file.short_of);
		} else if (file.bytes == 0) {
			// The module has no fixed size: its header is judged first, and only a valid one is
			// compared with the file's length.
			const music::ModuleHeaderCheck check = JudgeModuleFile(path);
			if (!check.module) {
				warnings.push_back(name + " in " + folder.string() + " is not a module (" + check.why +
				                   "): " + file.not_module);
			} else if (check.Short(size)) {
				warnings.push_back(name + " in " + folder.string() +
				                   " ends before the data its header promises: " + file.short_of);
			}
		}
	}
	return warnings;
}

void AddDataFilesToRunInputs(const std::filesystem::path& folder)
{
	const platform::DosFiles files(folder);
	for (const char* name : DataFileNames) {
		// Takes every match, not just the front one, so files differing only in case are all
		// registered.
		for (const std::filesystem::path& path : files.Matches(name)) {
			host::AddRunInput(path, "the show's data file " + path.filename().string());
		}
	}
}

std::filesystem::path ExecutableFolder()
{
	std::error_code error;
	// On Linux this link points to the running executable. If it cannot be read, "." stands in and
	// later paths are relative to the current directory.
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
	// Beside the program in a build, under the prefix's share folder once
	// installed; the build's place when neither holds them, for the warnings.
	const std::filesystem::path beside = ExecutableFolder() / "data";
	// Normalising works on the text of the path alone, so the ".." steps vanish without touching
	// the disk.
	const std::filesystem::path installed = (ExecutableFolder() / QOLM_INSTALLED_DATA).lexically_normal();
	// The installed folder is chosen only if it holds all the files and the one beside the program
	// does not.
	return !HoldsDataFiles(beside) && HoldsDataFiles(installed) ? installed : beside;
}

} // namespace frontends
