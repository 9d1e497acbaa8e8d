/*
 * Serves DOS file calls from one host directory, read-only. Open checks the name, finds a host
 * file whose name matches without regard to ASCII case, and keeps its stream in a map under a
 * handle; Read, Seek and Close look the stream up by that handle. Failures come back as DOS error
 * codes in the Result, with 0 for success. The code page 437 conversion used for name matching
 * also serves callers elsewhere.
 */
#include "platform/services/dos_files.h"

#include "platform/services/dos_errors.h"

#include <algorithm>
#include <array>
#include <system_error>

namespace platform {
namespace {

// Code points of bytes 80h-FFh in code page 437.
constexpr std::array<char16_t, 128> Cp437High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Three bytes are the longest form needed, as the code page table holds only 16-bit code points.
// 00E9h becomes C3 A9, and 2591h becomes E2 96 91.
void AppendUtf8(std::string& out, char32_t c)
{
	if (c < 0x80) {
		out += static_cast<char>(c);
	} else if (c < 0x800) {
		out += static_cast<char>(0xC0 | (c >> 6));
		out += static_cast<char>(0x80 | (c & 0x3F));
	} else {
		out += static_cast<char>(0xE0 | (c >> 12));
		out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
		out += static_cast<char>(0x80 | (c & 0x3F));
	}
}

// Folds only A to Z and leaves the bytes of multi-byte characters alone, so accented capitals and
// small letters stay different.
std::string AsciiLower(std::string text)
{
	for (char& c : text) {
		if (c >= 'A' && c <= 'Z') {
			c = static_cast<char>(c - 'A' + 'a');
		}
	}
	return text;
}

// A name with a drive or a folder in it; the folder is the whole disk.
bool HasPath(std::string_view name)
{
	return name.find_first_of(std::string_view("/\\:", 3)) != std::string_view::npos;
}

// Refuses names that could lead out of the directory or name the directory itself, and names with
// an embedded zero byte.
bool IsPlainName(std::string_view name)
{
	return !name.empty() && name != "." && name != ".." && !HasPath(name) && name.find('\0') == std::string_view::npos;
}

} // namespace

std::string Cp437ToUtf8(std::string_view text)
{
	std::string out;
	out.reserve(text.size());
	for (char c : text) {
		// Made unsigned first, since a plain char may be negative and would give a wrong index.
		// Byte 82h, for example, reads entry 2, 00E9h.
		const auto byte = static_cast<unsigned char>(c);
		AppendUtf8(out, byte < 0x80 ? char32_t{byte} : char32_t{Cp437High[byte - 0x80]});
	}
	return out;
}

DosFiles::DosFiles(std::filesystem::path directory) : directory_(std::move(directory)) {}

std::optional<std::filesystem::path> DosFiles::Resolve(std::string_view dos_name) const
{
	std::vector<std::filesystem::path> matches = Matches(dos_name);
	if (matches.empty()) {
		return std::nullopt;
	}
	return std::move(matches.front());
}

std::vector<std::filesystem::path> DosFiles::Matches(std::string_view dos_name) const
{
	if (!IsPlainName(dos_name)) {
		return {};
	}
	const std::string exact = Cp437ToUtf8(dos_name);
	const std::string wanted = AsciiLower(exact);
	std::vector<std::filesystem::path> matches;
	std::error_code error;
	// With the error code, a directory that cannot be opened gives no matches instead of an
	// exception.
	for (const auto& entry : std::filesystem::directory_iterator(directory_, error)) {
		if (entry.is_regular_file(error) && AsciiLower(entry.path().filename().string()) == wanted) {
			matches.push_back(entry.path());
		}
	}
	// The exact name first, the others in byte order: the directory's own
	// order differs from folder to folder.
	std::sort(matches.begin(), matches.end(), [&exact](const auto& a, const auto& b) {
		const bool a_exact = a.filename() == exact;
		const bool b_exact = b.filename() == exact;
		// For the name data.bin, the files DATA.BIN, Data.bin and data.bin sort as data.bin,
		// DATA.BIN, Data.bin, so Resolve takes the exact one.
		return a_exact != b_exact ? a_exact : a.filename().string() < b.filename().string();
	});
	return matches;
}

// The order of the checks decides which error the program sees: asking to write a file that does
// not exist gives FileNotFound, not AccessDenied.
DosFiles::Result DosFiles::Open(std::string_view dos_name, std::uint8_t access)
{
	if (access > 2) {
		return Result{0, dos_error::InvalidAccess};
	}
	if (HasPath(dos_name)) {
		return Result{0, dos_error::PathNotFound};
	}
	const auto path = Resolve(dos_name);
	if (!path) {
		return Result{0, dos_error::FileNotFound};
	}
	if (access != 0) {
		return Result{0, dos_error::AccessDenied};
	}
	if (open_.size() >= MaxOpen) {
		return Result{0, dos_error::TooManyOpenFiles};
	}
	std::ifstream stream(*path, std::ios::binary);
	if (!stream) {
		return Result{0, dos_error::AccessDenied};
	}
	// Takes the lowest free handle, so a closed one is used again first. The size check above
	// bounds the search.
	std::uint16_t handle = FirstHandle;
	while (open_.count(handle)) {
		++handle;
	}
	open_.emplace(handle, std::move(stream));
	return Result{handle, 0};
}

DosFiles::Result DosFiles::Read(std::uint16_t handle, void* buffer, std::uint16_t count)
{
	auto it = open_.find(handle);
	if (it == open_.end()) {
		return Result{0, dos_error::InvalidHandle};
	}
	std::ifstream& stream = it->second;
	// An earlier read that hit the end leaves the stream's end and fail bits set, and further
	// reads would fail until they are cleared.
	stream.clear();
	stream.read(static_cast<char*>(buffer), count);
	// A read across the end returns the bytes it got, and one at the end returns 0; neither is an
	// error.
	return Result{static_cast<std::uint32_t>(stream.gcount()), 0};
}

DosFiles::Result DosFiles::Seek(std::uint16_t handle, std::uint8_t origin, std::int32_t offset)
{
	auto it = open_.find(handle);
	if (it == open_.end()) {
		return Result{0, dos_error::InvalidHandle};
	}
	if (origin > 2) {
		return Result{0, dos_error::InvalidFunction};
	}
	std::ifstream& stream = it->second;
	stream.clear();
	std::streamoff from = 0;
	if (origin == 1) {
		from = stream.tellg();
	} else if (origin == 2) {
		// The end's position, without moving: a refused seek leaves the
		// file where it was.
		const std::streampos here = stream.tellg();
		stream.seekg(0, std::ios::end);
		from = stream.tellg();
		stream.seekg(here);
	}
	// The offset is signed for each origin: from the end of a 100-byte file, -10 gives 90 and -101
	// is refused below. There is no upper limit here.
	const std::streamoff position = from + offset;
	// A negative start means tellg failed, as it then returns -1.
	if (from < 0 || position < 0) {
		return Result{0, dos_error::InvalidFunction};
	}
	stream.seekg(position, std::ios::beg);
	return Result{static_cast<std::uint32_t>(position), 0};
}

DosFiles::Result DosFiles::Close(std::uint16_t handle)
{
	// Erasing the entry destroys its stream, which closes the host file; a count of 0 means the
	// handle was not open.
	return open_.erase(handle) == 1 ? Result{} : Result{0, dos_error::InvalidHandle};
}

} // namespace platform
