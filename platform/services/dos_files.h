#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Code page 437 text as UTF-8 (byte FFh, the no-break space, as U+00A0).
std::string Cp437ToUtf8(std::string_view text);

// DOS file handles over a host folder that stands for the current
// directory. Files open read-only; a DOS name (code page 437) is turned
// into its UTF-8 form and matched against the folder's entries without
// regard to case. Only plain names are accepted: no drive, no path, no
// dot entries, so a name can never reach outside the folder.
class DosFiles {
public:
	explicit DosFiles(std::filesystem::path directory);

	// The host path a DOS name stands for, if such a file exists.
	std::optional<std::filesystem::path> Resolve(std::string_view dos_name) const;

	std::optional<std::uint16_t> Open(std::string_view dos_name);
	// Bytes read, fewer than count at the end of the file.
	std::optional<std::uint16_t> Read(std::uint16_t handle, void* buffer, std::uint16_t count);
	// New position from the start, the end or the current position (origin 0, 2, 1).
	std::optional<std::uint32_t> Seek(std::uint16_t handle, std::uint8_t origin, std::int32_t offset);
	bool Close(std::uint16_t handle);

	static constexpr std::uint16_t kFirstHandle = 5; // 0-4 are the standard devices
	static constexpr std::size_t kMaxOpen = 15;

private:
	std::filesystem::path directory_;
	std::map<std::uint16_t, std::ifstream> open_;
};

} // namespace platform
