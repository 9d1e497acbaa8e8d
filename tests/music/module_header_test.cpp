// Module recognition from a file's head: modules of both layouts, whole or
// cut short, and files that are not modules, each with the reason given.

#include "music/module_header.h"
#include "tests/music/fixture_module.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace music_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ReadFile(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Repeats the line until the size is reached, then cuts to exactly that size. The line must not be
// empty, or the loop would not end.
Bytes Text(const std::string& line, std::size_t bytes)
{
	Bytes out;
	while (out.size() < bytes) {
		out.insert(out.end(), line.begin(), line.end());
	}
	out.resize(bytes);
	return out;
}

FixtureModule TwoSamples()
{
	FixtureModule m("M.K.");
	m.Sample(1, Plain(100)).Sample(2, Plain(50));
	return m;
}

// A 15-sample module with two samples, the second looping over its last 40 bytes.
FixtureModule Old()
{
	FixtureModule m("");
	FixtureSample looped = Plain(50, 40);
	looped.loop_start = 60;
	looped.loop_length = 40;
	m.Song(3, 0x78, {0, 1, 0}).Sample(1, Plain(100)).Sample(2, looped);
	return m;
}

Bytes Cut(Bytes bytes, std::size_t size)
{
	bytes.resize(size);
	return bytes;
}

Bytes Poke(Bytes bytes, std::size_t at, std::uint8_t value)
{
	bytes[at] = value;
	return bytes;
}

struct Case {
	// Also becomes the test's name with other characters turned into underscores, so two names
	// must still differ after that.
	std::string name;
	Bytes file;
	// An asterisk stands for a refusal whose reason must be given but whose wording is not
	// checked.
	std::string why;  // empty: a module
	bool cut = false; // a module that ends before what its header promises
	int channels = 4;
};

// GoogleTest finds this by argument lookup and prints the case's name in place of the raw bytes of
// the struct.
void PrintTo(const Case& c, std::ostream* out)
{
	*out << c.name;
}

// Runs while the tests are being registered, outside any test, so nothing can be asserted here. A
// file that cannot be opened arrives with no bytes and fails the test that gets it.
std::vector<Case> Cases()
{
	const std::string data = QOLM_DATA_DIR;
	// Cut and Poke take copies, so these two images serve many cases: mk has 2408 bytes, old has
	// 600 + 2 * 1024 + 200 + 100 = 2948.
	const Bytes mk = TwoSamples().Bytes();
	const Bytes old = Old().Bytes();
	// Offsets in the 15-sample head: record 2's finetune and volume, the song length, order 5.
	constexpr std::size_t Record2 = 20 + 30;
	// The layouts differ in what a cut does. Cutting mk to 1184 bytes, inside its pattern, still
	// leaves a module. The 15-sample file must keep its patterns: 2948 - 150 = 2798 bytes reach
	// past their end at 2648 and pass, 2100 are refused. The loop case pokes only the low byte of
	// record 2's loop length, so 60 + 41 = 101 passes the sample's 100 bytes.
	return {
	    {"the show's module", ReadFile(data + "/QOLM\u00A0!.003"), ""},
	    {"M.K. with two samples", mk, ""},
	    {"6CHN", FixtureModule("6CHN", 6).Bytes(), "", false, 6},
	    {"8CHN", FixtureModule("8CHN", 8).Bytes(), "", false, 8},
	    {"15 samples with a loop", old, ""},
	    {"M.K. cut in its samples", Cut(mk, mk.size() - 1), "", true},
	    {"M.K. cut in its patterns", Cut(mk, 1084 + 100), "", true},
	    {"15 samples cut in their data", Cut(old, old.size() - 150), "", true},
	    {"M.K. with no song", Poke(mk, 950, 0), "song length 0, not 1 to 128"},
	    {"M.K. with an order of 200", Poke(mk, 952 + 7, 200), "order 7 is pattern 200, not below 128"},
	    {"15 samples, song length 129", Poke(old, 470, 129), "song length 129, not 1 to 128"},
	    {"15 samples, order 128", Poke(old, 472 + 5, 128), "order 5 is pattern 128, not below 128"},
	    {"15 samples, volume 65", Poke(old, Record2 + 25, 65), "sample 2 has volume 65, above 64"},
	    {"15 samples, finetune byte 16", Poke(old, Record2 + 24, 16), "sample 2 has finetune byte 16, above 15"},
	    {"15 samples, loop past the end", Poke(old, Record2 + 29, 41), "sample 2's loop ends at byte 101 of its 100"},
	    {"15 samples cut in their patterns", Cut(old, 600 + 1500),
	     "its orders reach pattern 1, which ends at byte 2648, but it has 2100 bytes"},
	    {"599 bytes", Bytes(599, 1), "it has 599 bytes, fewer than a module's header of 600"},
	    {"600 zeros", Bytes(600, 0), "song length 0, not 1 to 128"},
	    {"a password file", Text("root:x:0:0:root:/root:/bin/bash\ndaemon:x:1:1::/usr/sbin:/bin/sh\n", 3000), "*"},
	    {"prose", Text("The show runs headless in emulated time, as fast as the host computes it. ", 20000), "*"},
	    {"an XM head",
	     Text("Extended Module: song\x1A"
	          "tracker             \x04\x01",
	          5000),
	     "*"},
	    {"a picture", ReadFile(data + "/QOLM\u00A0!.001"), "*"},
	    {"the title font", ReadFile(data + "/QOLM\u00A0!.004"), "*"},
	    {"a program", ReadFile("/proc/self/exe"), "*"},
	};
}

class ModuleHeaderTest : public ::testing::TestWithParam<Case> {};

TEST_P(ModuleHeaderTest, IsJudgedByItsHead)
{
	const Case& c = GetParam();
	ASSERT_FALSE(c.file.empty());
	// The head is at most 1084 bytes, the larger of the two layouts, and less for a shorter file.
	// The full size goes separately, so a cut behind the head shows only through that number.
	const Bytes head(c.file.begin(), c.file.begin() + std::min<std::size_t>(c.file.size(), 1084));
	const music::ModuleHeaderCheck check = music::CheckModuleHeader(head, c.file.size());
	if (c.why.empty()) {
		EXPECT_TRUE(check.module) << check.why;
		EXPECT_EQ(check.channelCount, c.channels);
		EXPECT_EQ(check.Short(c.file.size()), c.cut) << check.promisedBytes;
	} else {
		EXPECT_FALSE(check.module);
		EXPECT_FALSE(check.why.empty());
		if (c.why != "*") {
			EXPECT_EQ(check.why, c.why);
		}
	}
}

INSTANTIATE_TEST_SUITE_P(Files, ModuleHeaderTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& param_info) {
	                         // GoogleTest accepts only letters, digits and underscores here, so
	                         // "6CHN" stays and "M.K. cut in its samples" becomes
	                         // M_K__cut_in_its_samples.
	                         std::string name;
	                         for (const char c : param_info.param.name) {
		                         name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
	                         }
	                         return name;
                         });

// The header promises exactly the fixture's bytes: head, patterns and samples.
TEST(ModuleHeader, PromisesTheHeadPatternsAndSamples)
{
	const Bytes mk = TwoSamples().Bytes();
	const music::ModuleHeaderCheck check = music::CheckModuleHeader(Bytes(mk.begin(), mk.begin() + 1084), mk.size());
	// One pattern of 4 channels is 1024 bytes; samples of 100 and 50 words are 200 and 100 bytes.
	EXPECT_EQ(check.promisedBytes, 1084u + 1024 + 200 + 100);
	EXPECT_EQ(check.promisedBytes, mk.size());
}

} // namespace
} // namespace music_test
