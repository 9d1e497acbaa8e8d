#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Code page 437 text as UTF-8 (byte FFh, the no-break space, as U+00A0).
std::string Cp437ToUtf8(std::string_view text);

// DOS file handles over a host folder that stands for the current
// directory. Files open read-only; a DOS name (code page 437) is turned
// into its UTF-8 form and matched against the folder's entries: the entry
// of exactly that name if there is one, else one that differs only in case
// (the first in byte order when several do, so a folder always gives the
// same file). Only plain names are accepted: no drive, no path, no dot
// entries, so a name can never reach outside the folder.
class DosFiles {
public:
	explicit DosFiles(std::filesystem::path directory);

	// The host path a DOS name stands for, if such a file exists.
	std::optional<std::filesystem::path> Resolve(std::string_view dos_name) const;
	// Every file the name matches, the one Resolve gives first.
	std::vector<std::filesystem::path> Matches(std::string_view dos_name) const;

	// What a file function gives: its value, or a dos_error code.
	struct Result {
		std::uint32_t value = 0;
		std::uint16_t error = 0;
	};

	// A handle for the file; access code 0 reads, 1 writes, 2 does both, and
	// the files are read-only.
	Result Open(std::string_view dos_name, std::uint8_t access);
	// Bytes read, fewer than count at the end of the file.
	Result Read(std::uint16_t handle, void* buffer, std::uint16_t count);
	// New position from the start, the current position or the end (origin
	// 0, 1, 2); a position before the start is refused.
	Result Seek(std::uint16_t handle, std::uint8_t origin, std::int32_t offset);
	Result Close(std::uint16_t handle);

	static constexpr std::uint16_t FirstHandle = 5; // 0-4 are the standard devices
	static constexpr std::size_t MaxOpen = 15;

private:
	std::filesystem::path directory_;
	std::map<std::uint16_t, std::ifstream> open_;
};

} // namespace platform
