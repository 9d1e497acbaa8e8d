#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace test_support {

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
	const std::filesystem::path folder =
	    std::filesystem::path(::testing::TempDir()) / ("qolm-" + std::to_string(::getpid()) + "-" + name);
	std::filesystem::create_directories(folder);
	return folder / leaf;
}

} // namespace test_support
