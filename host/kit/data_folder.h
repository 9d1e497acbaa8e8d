#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace frontends {

// Whether a folder holds the show's five data files (found as the
// emulated DOS finds them).
bool HoldsDataFiles(const std::filesystem::path& folder);

// One line for each data file the folder lacks, cannot read, or holds short
// of what the show reads (for the module: of what its header promises, or
// not a module at all), saying what the show does without it; and one for
// a name that two files match, differing only in case, saying which the
// show reads. The show runs on regardless (black pictures, no text, no
// music), so the front ends say so before it starts.
std::vector<std::string> DataFileWarnings(const std::filesystem::path& folder);

// The data files the show reads from the folder (every file their names
// match) become inputs of the run, which no output may replace.
void AddDataFilesToRunInputs(const std::filesystem::path& folder);

// The folder that holds the running executable.
std::filesystem::path ExecutableFolder();

// The folder that stands for the show's current directory: the host's
// current directory when it holds the data files, else the data folder
// beside the executable, else the one installed under the prefix's share
// folder (bin/../share/qolm/data).
std::filesystem::path DefaultDataFolder();

} // namespace frontends
