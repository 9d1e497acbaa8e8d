#pragma once

#include <filesystem>
#include <string>

namespace frontends {

// Whether a folder holds the show's five data files (found as the
// emulated DOS finds them).
bool HoldsDataFiles(const std::filesystem::path& folder);

// A one-line warning naming the data files the folder lacks, or "" when it
// holds them all. The show runs without them (blank pictures, no music), so
// the front ends say so before it starts.
std::string MissingDataWarning(const std::filesystem::path& folder);

// The folder that holds the running executable.
std::filesystem::path ExecutableFolder();

// The folder that stands for the show's current directory: the host's
// current directory when it holds the data files, else the data folder
// beside the executable.
std::filesystem::path DefaultDataFolder();

} // namespace frontends
