// Hostile module files: cut headers, random bytes, huge counts. Each loads
// or fails with its code and plays three seconds without a fault (the sanitizer
// build checks the reads).
#include "tests/fuzz/module_player.h"
#include "tests/music/fixture_module.h"
#include "tests/support/temp_path.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace fuzz {
namespace {

TEST(ModulePlayerFuzz, HostileFilesPlayWithoutAFault)
{
	const std::filesystem::path folder = test_support::TempPath("dos");
	std::filesystem::create_directories(folder);
	std::vector<std::vector<std::uint8_t>> files;
	files.emplace_back();                                     // empty
	files.emplace_back(std::vector<std::uint8_t>(599, 0xFF)); // shorter than any header
	// A valid module cut at every interesting place.
	music_test::FixtureModule m;
	m.Song(3, 0, {0, 1, 2}).Sample(1, music_test::Plain(300)).Sample(2, music_test::Plain(40));
	m.Put(0, 0, 0, {1, 428, 0xD, 0x5F}).Put(1, 0, 1, {2, 907, 0xE, 0xD5}).Put(2, 1, 2, {31, 4095, 0xB, 0xFF});
	const std::vector<std::uint8_t> whole = m.Bytes();
	for (const std::size_t cut : {600u, 1083u, 1084u, 1500u, 3000u, 4000u, 4100u}) {
		files.emplace_back(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(std::min(cut, whole.size())));
	}
	// Random bytes behind each tag, with every header byte drawn.
	std::mt19937 random(1995);
	for (const char* tag : {"M.K.", "8CHN", "6CHN", "xxxx"}) {
		for (int i = 0; i < 4; ++i) {
			std::vector<std::uint8_t> bytes(1084 + random() % 40000);
			for (std::uint8_t& b : bytes) {
				b = static_cast<std::uint8_t>(random());
			}
			std::copy(tag, tag + 4, bytes.begin() + 1080);
			files.push_back(std::move(bytes));
		}
	}
	for (const std::vector<std::uint8_t>& file : files) {
		SCOPED_TRACE(file.size());
		PlayModuleBytes(file.data(), file.size(), folder);
	}
}

} // namespace
} // namespace fuzz
