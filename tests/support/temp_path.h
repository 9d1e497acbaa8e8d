#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace test_support {

// The folder of one run of a test program: new each time (a folder named by
// the process alone would be found again once process numbers come round,
// with an earlier run's files in it), and removed at the end of a run whose
// tests all passed; a failed run's files stay to be looked at.
class RunFolder {
public:
	RunFolder()
	{
		std::string pattern = (std::filesystem::path(::testing::TempDir()) / "qolm-XXXXXX").string();
		if (::mkdtemp(pattern.data()) == nullptr) {
			throw std::runtime_error("cannot make a folder for the test's files: " + pattern);
		}
		path_ = pattern;
	}
	~RunFolder()
	{
		if (::testing::UnitTest::GetInstance()->Passed()) {
			std::error_code error;
			std::filesystem::remove_all(path_, error);
		}
	}
	RunFolder(const RunFolder&) = delete;
	RunFolder& operator=(const RunFolder&) = delete;

	static const std::filesystem::path& Path()
	{
		static const RunFolder folder;
		return folder.path_;
	}

private:
	std::filesystem::path path_;
};

// A path for a file of the running test, in a folder of its own, so tests
// run in parallel (and parallel test runs) never share a file.
inline std::filesystem::path TempPath(std::string_view leaf)
{
	const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
	std::string name = std::string(info->test_suite_name()) + "." + info->name();
	for (char& c : name) {
		if (c == '/') {
			c = '_';
		}
	}
	const std::filesystem::path folder = RunFolder::Path() / name;
	std::filesystem::create_directories(folder);
	return folder / leaf;
}

} // namespace test_support
