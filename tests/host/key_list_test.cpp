/*
 * Checks the parsing of key scripts and lists of seconds, and the lookup of a key by name. Each
 * test walks a table or a few literals, comparing the parsed result on success and expecting
 * std::invalid_argument or an empty optional on bad input. No state passes between the tests.
 */
#include "host/kit/key_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace frontends {
namespace {

using platform::FromSeconds;
namespace scan = platform::scan;

struct Expected {
	std::uint8_t scan_code;
	bool shifted;
	// Both times are in seconds; the test converts them with FromSeconds before comparing.
	double at;
	double hold;
};

struct GoodCase {
	std::string text;
	std::vector<Expected> keys;
};

TEST(KeyListTest, ParsesGoodLists)
{
	// An entry is a key, @, its time, and optionally a slash and how long it is held, 0.1 s if
	// left out: "esc@20/2" presses at 20 s and holds for 2. Empty text gives an empty list.
	const std::vector<GoodCase> cases = {
	    {"y@0", {{0x15, false, 0, 0.1}}},
	    {"", {}},
	    {"n@1.5,esc@20/2", {{0x31, false, 1.5, 0.1}, {scan::Escape, false, 20, 2}}},
	    {"enter@3,space@4.25/0.5", {{scan::Enter, false, 3, 0.1}, {scan::Space, false, 4.25, 0.5}}},
	    {"Y@2", {{0x15, true, 2, 0.1}}},
	    // The separators themselves are keys too.
	    {",@1,@@2,/@3/1", {{0x33, false, 1, 0.1}, {0x03, true, 2, 0.1}, {0x35, false, 3, 1}}},
	    {"e@1", {{0x12, false, 1, 0.1}}}, // one letter, not the start of "esc"
	    {"f10@1,up@2,pgdn@3", {{0x44, false, 1, 0.1}, {0x48, false, 2, 0.1}, {0x51, false, 3, 0.1}}},
	};
	for (const GoodCase& c : cases) {
		SCOPED_TRACE(c.text);
		const std::vector<ScriptedKey> keys = ParseKeyList(c.text);
		// Fatal on a mismatch, so the loop below can't index past the shorter list.
		ASSERT_EQ(keys.size(), c.keys.size());
		for (std::size_t i = 0; i < keys.size(); ++i) {
			EXPECT_EQ(keys[i].stroke.scan_code, c.keys[i].scan_code);
			EXPECT_EQ(keys[i].stroke.shifted, c.keys[i].shifted);
			EXPECT_EQ(keys[i].at, FromSeconds(c.keys[i].at));
			EXPECT_EQ(keys[i].hold, FromSeconds(c.keys[i].hold));
		}
	}
}

TEST(KeyListTest, RejectsBadListsSayingWhy)
{
	struct BadCase {
		std::string text;
		std::string says;
	};
	// Plain digits can fail too: 99999999 is refused as a time, and a hold of 0 is refused
	// although a start of 0 is accepted.
	const std::vector<BadCase> cases = {
	    {"y", "KEY@SECONDS"},
	    {"y@", "not a number"},
	    {"y@-1", "not a number"},
	    {"y@1x", "not a number"},
	    {"y@nan", "not a number"},
	    {"y@1e3", "not a number"},
	    {"y@1/0", "more than 0"},
	    {"y@1/", "not a number"},
	    {"y@1,", "ends with a comma"},
	    {"y@1,,n@2", "KEY@SECONDS"},
	    {"tab@1", "not a printable character or a key name"},
	    {"\x01@1", "printable"},
	    {"y@99999999", "not a number"},
	};
	for (const BadCase& c : cases) {
		SCOPED_TRACE(c.text);
		try {
			ParseKeyList(c.text);
			// Reached only if nothing was thrown; it is not fatal, so the remaining cases still
			// run.
			ADD_FAILURE() << "accepted";
		} catch (const std::invalid_argument& error) {
			EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
		}
	}
}

TEST(KeyListTest, ParsesListsOfSeconds)
{
	// Unlike a key list, an empty list of seconds is an error.
	EXPECT_EQ(ParseSecondsList("0,2.5,10", "t"), (std::vector<double>{0, 2.5, 10}));
	EXPECT_THROW(ParseSecondsList("1,,2", "t"), std::invalid_argument);
	EXPECT_THROW(ParseSecondsList("", "t"), std::invalid_argument);
}

TEST(KeyListTest, KeyNames)
{
	struct Case {
		const char* name;
		bool valid;
		std::uint8_t scan;
		bool shifted;
	};
	const Case cases[] = {
	    {"y", true, 0x15, false},     {"Y", true, 0x15, true},     {"1", true, 0x02, false},
	    {"!", true, 0x02, true},      {"esc", true, 0x01, false},  {"enter", true, 0x1C, false},
	    {"space", true, 0x39, false}, {"", false, 0, false},       {"tab", false, 0, false},
	    {"yy", false, 0, false},      {"f1", true, 0x3B, false},   {"f10", true, 0x44, false},
	    {"f11", false, 0, false},     {"down", true, 0x50, false}, {"del", true, 0x53, false},
	};
	for (const Case& c : cases) {
		const auto key = KeyStrokeForName(c.name);
		ASSERT_EQ(key.has_value(), c.valid) << c.name;
		// For names that must be refused, the table's scan code and shift are placeholders and
		// aren't compared.
		if (key) {
			EXPECT_EQ(key->scan_code, c.scan) << c.name;
			EXPECT_EQ(key->shifted, c.shifted) << c.name;
		}
	}
}

} // namespace
} // namespace frontends
