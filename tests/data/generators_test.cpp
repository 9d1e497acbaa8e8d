/*
 * Runs the data generators as child processes and compares their output byte for byte with the
 * committed files, so a change to a tool or its input shows up until the result is committed as
 * well. Each test writes into its own temporary folder through Out, starts the tool with Run and
 * hands both paths to ExpectSame. The last test instead expects the module compiler to refuse a
 * malformed score.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/data/data_file.h"
#include "tests/support/temp_path.h"

// Every generator, run again, writes exactly the committed bytes.

namespace {

const std::string Source = QOLM_SOURCE_DIR;
const std::string Bin = QOLM_BIN_DIR;
const std::string Typeface = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
const std::string Monospaced = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf";

// Keeps spaces and shell characters in a path from splitting the command. The string itself must
// hold no single quote.
std::string Quote(const std::string& s)
{
	return "'" + s + "'";
}

class Generators : public ::testing::Test {
protected:
	void SetUp() override
	{
		// A folder of this test and process, so parallel runs never share it.
		dir_ = test_support::TempPath("generated").parent_path();
	}
	void TearDown() override { std::filesystem::remove_all(dir_); }

	std::string Out(const std::string& name) const { return (dir_ / name).string(); }

	void Run(const std::string& tool, const std::string& args) const
	{
		const std::string command = Quote(Bin + "/" + tool) + " " + args;
		// A failed ASSERT leaves only Run, not the calling test. ExpectSame still runs afterwards
		// and reports the output that was not made.
		ASSERT_EQ(std::system(command.c_str()), 0) << command;
	}

	static void ExpectSame(const std::string& made, const std::string& committed)
	{
		const auto a = qolm_test::ReadBytes(made), b = qolm_test::ReadBytes(committed);
		// ReadBytes returns nothing for a file it cannot open, so without this check two missing
		// files would compare as equal.
		EXPECT_FALSE(b.empty()) << committed;
		EXPECT_TRUE(a == b) << made << " differs from " << committed;
	}

	std::filesystem::path dir_;
};

} // namespace

TEST_F(Generators, LeafletTextTable)
{
	Run("leaflet_text", Quote(Source + "/leaflet/leaflet_text.txt") + " " + Quote(Out("text.cpp")));
	ExpectSame(Out("text.cpp"), Source + "/leaflet/leaflet_text.cpp");
}

TEST_F(Generators, TitleFont)
{
	// The glyphs are drawn from installed typefaces, so without them the test is skipped rather
	// than failed.
	if (!std::filesystem::exists(Typeface) || !std::filesystem::exists(Monospaced))
		GTEST_SKIP() << "typeface not installed";
	Run("title_font", Quote(Monospaced) + " " + Quote(Out("font")));
	ExpectSame(Out("font"), qolm_test::DataPath("004"));
}

TEST_F(Generators, RevealPictureAndPalette)
{
	if (!std::filesystem::exists(Typeface))
		GTEST_SKIP() << "typeface not installed";
	Run("reveal_picture",
	    Quote(Typeface) + " " + Quote(Out("top")) + " " + Quote(Out("bottom")) + " " + Quote(Out("palette.cpp")));
	ExpectSame(Out("top"), qolm_test::DataPath("001"));
	ExpectSame(Out("bottom"), qolm_test::DataPath("002"));
	ExpectSame(Out("palette.cpp"), Source + "/reveal/reveal_palette.cpp");
}

TEST_F(Generators, LeafletBackground)
{
	Run("leaflet_background", Quote(Out("background")));
	ExpectSame(Out("background"), qolm_test::DataPath("005"));
}

TEST_F(Generators, Module)
{
	Run("module_compiler", Quote(Source + "/tools/datagen/music/orbitalis.score") + " " + Quote(Out("song.mod")));
	ExpectSame(Out("song.mod"), qolm_test::DataPath("003"));
}

TEST_F(Generators, ScoreWithAShortTrackIsRejected)
{
	const std::string score = Out("bad.score");
	{
		std::ofstream out(score);
		out << "sample 1 kick \"kick\" vol 64\ntrack t 1\n C-3 .62\nend\npattern p t - - -\norder p\n";
	}
	// Run would demand exit status 0, so the command is built here; the error text is discarded to
	// keep the test log quiet.
	const std::string command =
	    Quote(Bin + "/module_compiler") + " " + Quote(score) + " " + Quote(Out("bad.mod")) + " 2>/dev/null";
	EXPECT_NE(std::system(command.c_str()), 0);
}
