/*
 * Checks how title text blocks turn from characters into glyph numbers, and how the title font
 * gets from its file into shared data. The mapping tests work in place on a block and compare all
 * of it afterwards. The font tests write a file of a chosen size into a temporary folder, run the
 * loader on a PC started there, then look at the shared buffer and at the opens and closes it
 * caused.
 */
#include "titles/title_screens.h"

#include "shared/data_file_names.h"
#include "tests/support/logging_machine.h"
#include "tests/support/temp_path.h"
#include "tests/titles/title_fixture.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace titles {
namespace {

struct MappingCase {
	const char* what;
	std::vector<std::uint8_t> block;
	std::vector<std::uint8_t> mapped;
};

// Blocks before and after mapping; each line byte shows one row of the
// glyph table (a count byte is lines + 1, 0 ends the block).
const MappingCase MappingCases[] = {
    {"space and at sign", {2, 2, ' ', '@', 0}, {2, 2, 63, 62, 0}},
    {"punctuation",
     {2, 13, '-', '/', '\\', '(', ')', '\'', '"', '.', ':', '!', '?', '&', ',', 0},
     {2, 13, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 0}},
    {"digits", {2, 3, '0', '5', '9', 0}, {2, 3, 52, 57, 61, 0}},
    {"bytes 00h..1Fh and # $ % * +",
     {2, 7, 0x00, 0x1F, '#', '$', '%', '*', '+', 0},
     {2, 7, 4, 35, 39, 40, 41, 46, 47, 0}},
    {"capitals", {2, 3, 'A', 'M', 'Z', 0}, {2, 3, 0, 12, 25, 0}},
    {"; < = > wrap past 255", {2, 4, ';', '<', '=', '>', 0}, {2, 4, 250, 251, 252, 253, 0}},
    {"small letters", {2, 3, 'a', 'n', 'z', 0}, {2, 3, 26, 39, 51, 0}},
    {"5Bh and 5Dh..60h", {2, 5, 0x5B, 0x5D, 0x5E, 0x5F, 0x60, 0}, {2, 5, 20, 22, 23, 24, 25, 0}},
    {"7Bh..FFh draw as spaces", {2, 3, 0x7B, 0x80, 0xFF, 0}, {2, 3, 63, 63, 63, 0}},
    {"a block starting with 0", {0, 'A', 2, 1, 'A'}, {0, 'A', 2, 1, 'A'}},
    {"two screens of several lines",
     {3, 1, 'a', 2, 'B', '1', 2, 1, '.', 0, 'x'},
     {3, 1, 26, 2, 1, 53, 2, 1, 72, 0, 'x'}},
    {"a count-1 screen and an empty line are passed over", {1, 3, 0, 1, 'A', 0}, {1, 3, 0, 1, 0, 0}},
};

TEST_F(TitleTest, MappingTurnsEveryCharacterIntoTheGlyphOfItsFirstMatchingRow)
{
	for (const MappingCase& c : MappingCases) {
		// The mapping overwrites its input, so it works on a copy of the constant case.
		std::vector<std::uint8_t> block = c.block;
		titles_.MapTitleText(block.data());
		// Comparing the whole block also proves that counts, line lengths and bytes behind the
		// ending 0 stay as they were, such as the 'x' in the two-screen case.
		EXPECT_EQ(block, c.mapped) << c.what;
	}
}

// Mapped bytes carry no mark: 'A' and 'B' become 0 and 1, which a second pass reads as characters
// 00h and 01h and turns into 4 and 5. A block must therefore be mapped just once.
TEST_F(TitleTest, ASecondMappingPassMapsTheGlyphNumbersAgain)
{
	std::vector<std::uint8_t> block = {2, 2, 'A', 'B', 0};
	titles_.MapTitleText(block.data());
	titles_.MapTitleText(block.data());
	EXPECT_EQ(block, (std::vector<std::uint8_t>{2, 2, 4, 5, 0}));
}

// The names of the files the program opens.
struct FileCalls : platform::MachineObserver {
	std::vector<std::string> opened;
	void OnOpen(platform::EmuTime, std::string_view name, bool) override { opened.emplace_back(name); }
};

class TitleFontLoad : public ::testing::Test {
protected:
	// Loads the title font from a folder holding a .004 file of `bytes`
	// bytes (none when negative), each its offset's low byte plus one.
	void Load(long bytes)
	{
		// The size is part of the folder name, so Load(-1) does not find the file that Load(1000)
		// left.
		const std::filesystem::path folder = test_support::TempPath("data" + std::to_string(bytes));
		std::filesystem::create_directories(folder);
		if (bytes >= 0) {
			// The stream closes at the end of this block, which puts the bytes on disk before the
			// loader opens the file.
			std::ofstream out(folder / "QOLM\u00A0!.004", std::ios::binary);
			for (long i = 0; i < bytes; ++i) {
				out.put(static_cast<char>(i + 1));
			}
		}
		pc_ = std::make_unique<platform::Pc>(platform::PcConfig{.current_directory = folder});
		pc_->SetObserver(&calls_);
		test_support::LoggingMachine machine(*pc_);
		display::Display display(machine);
		TitleScreens(machine, display, *shared_).LoadTitleFont();
		// The logging machine ends with this call, so its count is kept for the test.
		closes_ = machine.closes;
	}

	std::unique_ptr<platform::Pc> pc_;
	std::unique_ptr<shared::SharedData> shared_ = std::make_unique<shared::SharedData>();
	FileCalls calls_;
	int closes_ = 0;
};

TEST_F(TitleFontLoad, ReadsTheWholeFontFromFile004)
{
	// 78 records of 475 bytes make 37050, so this file has 2950 bytes too many.
	Load(40000);
	ASSERT_EQ(calls_.opened, std::vector<std::string>{"QOLM\u00A0!.004"});
	EXPECT_EQ(closes_, 1);
	EXPECT_EQ(shared_->TitleFont[0], 1);
	EXPECT_EQ(shared_->TitleFont[37049], static_cast<std::uint8_t>(37050));
	// The next data behind the buffer is untouched.
	EXPECT_EQ(shared_->ShownPage, 0);
	EXPECT_EQ(shared_->HiddenPage, 32000);
}

TEST_F(TitleFontLoad, AShortOrMissingFontLeavesZeros)
{
	Load(1000);
	EXPECT_EQ(shared_->TitleFont[999], static_cast<std::uint8_t>(1000));
	EXPECT_EQ(shared_->TitleFont[1000], 0);
	EXPECT_EQ(shared_->TitleFont[37049], 0);

	// A fresh buffer, or the 1000 bytes just loaded would still be there.
	shared_ = std::make_unique<shared::SharedData>();
	Load(-1);
	for (std::uint8_t byte : shared_->TitleFont) {
		ASSERT_EQ(byte, 0);
	}
}

} // namespace
} // namespace titles
