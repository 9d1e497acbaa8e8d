// libFuzzer entry for the DOS name mapping and file services: a program of
// opens (any name bytes, any access code), reads, seeks and closes on a
// folder of a few files, checked against a model of each handle: a name
// resolves only to the folder's own file of that name without regard to
// case, never to a sub-folder's or one outside; a read gives the file's
// bytes from the handle's position and never more than asked; a seek moves
// that position or is refused.
#include "platform/services/dos_errors.h"
#include "platform/services/dos_files.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct HostFile {
	const char* utf8_name;
	std::size_t bytes;
};
// Code page 437 names among them: byte FFh (U+00A0) and 9Ah (U+00DC).
constexpr HostFile Files[] = {{"QOLM\u00A0!.001", 700}, {"readme.txt", 40}, {"\u00DCber.dat", 3}, {"empty", 0}};

std::vector<std::uint8_t> Content(std::size_t index, std::size_t bytes)
{
	std::vector<std::uint8_t> content(bytes);
	for (std::size_t i = 0; i < bytes; ++i) {
		content[i] = static_cast<std::uint8_t>(i * 7 + index * 31);
	}
	return content;
}

std::string AsciiLower(std::string text)
{
	std::transform(text.begin(), text.end(), text.begin(),
	               [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
	return text;
}

// The current directory: the files, a sub-folder with a file of its own,
// and a file beside the folder that no name may reach.
const fs::path& Folder()
{
	static const fs::path folder = [] {
		const fs::path root = fs::temp_directory_path() / ("qolm-dos-fuzz-" + std::to_string(::getpid()));
		const fs::path current = root / "current";
		fs::create_directories(current / "sub");
		for (std::size_t i = 0; i < std::size(Files); ++i) {
			const std::vector<std::uint8_t> content = Content(i, Files[i].bytes);
			std::ofstream(current / Files[i].utf8_name, std::ios::binary)
			    .write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
		}
		std::ofstream(current / "sub" / "inner.txt") << "inner";
		std::ofstream(root / "outside.txt") << "outside";
		return current;
	}();
	return folder;
}

class Reader {
public:
	Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
	bool More() const { return position_ < size_; }
	std::uint8_t Byte() { return position_ < size_ ? data_[position_++] : 0; }
	std::uint16_t Word() { return static_cast<std::uint16_t>(Byte() | Byte() << 8); }
	std::uint32_t Long() { return Word() | static_cast<std::uint32_t>(Word()) << 16; }

private:
	const std::uint8_t* data_;
	std::size_t size_;
	std::size_t position_ = 0;
};

struct OpenFile {
	std::size_t index;
	std::int64_t position = 0;
};

void Check(bool condition)
{
	if (!condition) {
		std::abort();
	}
}

// The file a DOS name stands for, by the model: a plain name whose UTF-8
// form matches one of the files without regard to ASCII case.
std::ptrdiff_t ExpectedFile(const std::string& dos_name)
{
	const std::string wanted = AsciiLower(platform::Cp437ToUtf8(dos_name));
	for (std::size_t i = 0; i < std::size(Files); ++i) {
		if (dos_name.find_first_of(std::string("/\\:\0", 4)) == std::string::npos &&
		    AsciiLower(Files[i].utf8_name) == wanted) {
			return static_cast<std::ptrdiff_t>(i);
		}
	}
	return -1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
	platform::DosFiles files(Folder());
	std::map<std::uint16_t, OpenFile> model;
	Reader in(data, size);
	while (in.More()) {
		const std::uint8_t op = in.Byte();
		// A handle: mostly one that is open, else any number.
		const std::uint8_t pick = in.Byte();
		std::uint16_t handle = pick;
		if (!model.empty() && pick < 0xC0) {
			handle = std::next(model.begin(), pick % static_cast<std::ptrdiff_t>(model.size()))->first;
		}
		switch (op % 4) {
		case 0: {
			std::string name(in.Byte() % 24, '\0');
			for (char& c : name) {
				c = static_cast<char>(in.Byte());
			}
			const std::uint8_t access = in.Byte() % 4;
			const std::ptrdiff_t expected = ExpectedFile(name);
			const auto resolved = files.Resolve(name);
			Check(resolved.has_value() == (expected >= 0));
			if (resolved) {
				Check(resolved->parent_path() == Folder());
				Check(resolved->filename() == Files[expected].utf8_name);
			}
			const platform::DosFiles::Result opened = files.Open(name, access);
			if (opened.error == 0) {
				Check(expected >= 0 && access == 0 && model.size() < platform::DosFiles::MaxOpen);
				const auto opened_handle = static_cast<std::uint16_t>(opened.value);
				Check(opened_handle >= platform::DosFiles::FirstHandle && !model.count(opened_handle));
				model[opened_handle] = OpenFile{static_cast<std::size_t>(expected)};
			} else {
				Check(expected < 0 || access != 0 || model.size() >= platform::DosFiles::MaxOpen);
			}
			break;
		}
		case 1: {
			const std::uint16_t count = in.Word() % 2048;
			std::vector<std::uint8_t> buffer(count);
			const platform::DosFiles::Result read = files.Read(handle, buffer.data(), count);
			const auto it = model.find(handle);
			Check((read.error == 0) == (it != model.end()));
			if (it != model.end()) {
				const std::vector<std::uint8_t> content = Content(it->second.index, Files[it->second.index].bytes);
				// A seek may leave the position past the end: there the read
				// gives nothing and the comparison starts at the end.
				const auto from =
				    static_cast<std::size_t>(std::min<std::int64_t>(it->second.position, std::int64_t(content.size())));
				const std::int64_t left = std::int64_t(content.size() - from);
				Check(read.value == std::min<std::int64_t>(count, left));
				Check(std::equal(buffer.begin(), buffer.begin() + read.value, content.begin() + std::ptrdiff_t(from)));
				it->second.position += read.value;
			}
			break;
		}
		case 2: {
			const std::uint8_t origin = in.Byte() % 4;
			const auto offset = static_cast<std::int32_t>(in.Long() % 4096) - 2048;
			const platform::DosFiles::Result moved = files.Seek(handle, origin, offset);
			const auto it = model.find(handle);
			if (it == model.end()) {
				Check(moved.error == platform::dos_error::InvalidHandle);
				break;
			}
			const std::int64_t from = origin == 0   ? 0
			                          : origin == 1 ? it->second.position
			                                        : std::int64_t(Files[it->second.index].bytes);
			if (origin > 2 || from + offset < 0) {
				Check(moved.error != 0);
			} else {
				Check(moved.error == 0 && moved.value == from + offset);
				it->second.position = from + offset;
			}
			break;
		}
		case 3:
			Check((files.Close(handle).error == 0) == (model.erase(handle) == 1));
			break;
		}
	}
	return 0;
}
