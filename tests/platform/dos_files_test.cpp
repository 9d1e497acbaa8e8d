/*
 * Checks how DOS file names find files in a host folder, and how the emulated PC's DOS calls open,
 * read, seek and close them. The fixture gives each test a folder of its own, and Write fills
 * files with bytes equal to their offset modulo 256, so a buffer tells where a read began. Some
 * tests ask DosFiles directly; others go through a Pc configured with that folder and judge a
 * failure by the carry flag and the error code in AX. The last test turns to memory and checks a
 * refused allocation.
 */
#include "platform/pc.h"
#include "platform/services/dos_errors.h"

#include "tests/support/temp_path.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace platform {
namespace {

class DosFilesTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		directory_ = test_support::TempPath("current");
		std::filesystem::create_directories(directory_);
	}
	void TearDown() override { std::filesystem::remove_all(directory_); }

	void Write(const std::string& utf8_name, std::size_t bytes)
	{
		std::ofstream out(directory_ / utf8_name, std::ios::binary);
		for (std::size_t i = 0; i < bytes; ++i) {
			out.put(static_cast<char>(i & 0xFF));
		}
	}

	std::filesystem::path directory_;
};

TEST(Cp437, HighBytesBecomeUtf8)
{
	// A \x escape takes in every hexadecimal digit that follows, so these strings work only
	// because the next character is not one of 0-9 or A-F.
	EXPECT_EQ(Cp437ToUtf8("QOLM\xFF!.001"), "QOLM\u00A0!.001");
	EXPECT_EQ(Cp437ToUtf8("(Y/N)\xFA-=>"), "(Y/N)\u00B7-=>");
	EXPECT_EQ(Cp437ToUtf8("\x80\xC9\xE1"), "\u00C7\u2554\u00DF");
}

TEST_F(DosFilesTest, NamesMapToUtf8AndMatchWithoutCase)
{
	Write("qolm\u00A0!.001", 10);
	DosFiles files(directory_);
	// FFh is the no-break space of code page 437, which the file name holds as U+00A0; the letters
	// differ only in case.
	EXPECT_TRUE(files.Resolve("QOLM\xFF!.001"));
	// An ordinary space is another character, even though both look alike.
	EXPECT_FALSE(files.Resolve("QOLM !.001"));
	// The file itself exists, so the entries that contain its name must fail because of the folder
	// or drive in front of it.
	for (const char* hostile : {"../qolm\xFF!.001", "..", ".", "", "C:QOLM\xFF!.001", "a\\b"}) {
		EXPECT_FALSE(files.Resolve(hostile)) << hostile;
	}
}

TEST_F(DosFilesTest, TheExactNameComesFirstThenOneInByteOrder)
{
	struct Case {
		std::vector<std::string> files;
		std::string resolved; // empty: none
		std::size_t matches;
	};
	// Upper case letters come before lower case ones in byte order, so Data.bin wins over data.bin
	// when the exact name is absent. The cases with several spellings need a host file system that
	// tells case apart, or the names would be one file.
	const Case cases[] = {
	    {{"DATA.BIN"}, "DATA.BIN", 1},
	    {{"data.bin"}, "data.bin", 1},
	    {{"data.bin", "DATA.BIN", "Data.bin"}, "DATA.BIN", 3},
	    {{"data.bin", "Data.bin"}, "Data.bin", 2},
	    {{"data.bin", "DATA.BIN.txt"}, "data.bin", 1},
	    {{"other.bin"}, "", 0},
	};
	for (const Case& c : cases) {
		// Files of the previous case would match as well, so every case starts with an empty
		// folder.
		std::filesystem::remove_all(directory_);
		std::filesystem::create_directories(directory_);
		std::string listed;
		for (const std::string& file : c.files) {
			Write(file, 1);
			listed += file + " ";
		}
		SCOPED_TRACE(listed);
		const DosFiles files(directory_);
		const auto resolved = files.Resolve("DATA.BIN");
		EXPECT_EQ(resolved ? resolved->filename().string() : "", c.resolved);
		EXPECT_EQ(files.Matches("DATA.BIN").size(), c.matches);
	}
}

TEST_F(DosFilesTest, ShortMissingAndLongFilesThroughDos)
{
	Write("short.bin", 1000);
	Write("long.bin", 5000);
	Pc pc(PcConfig{.current_directory = directory_});
	std::array<std::uint8_t, 4000> buffer{};

	// AX now holds the error code 2, which the read below passes on as a handle, as a program that
	// ignores the carry would.
	const DosResult missing = pc.DosOpen("MISSING.BIN");
	EXPECT_TRUE(missing.carry);
	EXPECT_EQ(missing.ax, 2);
	// A read on a handle that is not open fails and leaves the buffer alone.
	EXPECT_TRUE(pc.DosRead(missing.ax, buffer.data(), 10).carry);

	const DosResult shorter = pc.DosOpen("SHORT.BIN");
	ASSERT_FALSE(shorter.carry);
	EXPECT_EQ(pc.DosRead(shorter.ax, buffer.data(), 4000).ax, 1000);
	// The file's 1000 bytes are used up, and a read at the end returns a count of 0.
	EXPECT_EQ(pc.DosRead(shorter.ax, buffer.data(), 4000).ax, 0);
	// The second argument is the origin (0 start, 1 current position, 2 end) and the third the
	// offset from it.
	const DosResult rewound = pc.DosSeek(shorter.ax, 0, 0);
	EXPECT_FALSE(rewound.carry);
	EXPECT_EQ(pc.DosRead(shorter.ax, buffer.data(), 4).ax, 4);
	EXPECT_FALSE(pc.DosClose(shorter.ax).carry);
	EXPECT_TRUE(pc.DosClose(shorter.ax).carry);

	const DosResult longer = pc.DosOpen("long.BIN");
	ASSERT_FALSE(longer.carry);
	EXPECT_EQ(pc.DosRead(longer.ax, buffer.data(), 4000).ax, 4000);
	// 3999 = 15 * 256 + 159, so the last byte of a full read is 159.
	EXPECT_EQ(buffer[3999], 3999 & 0xFF);
}

// Each failure returns its DOS error code with the carry set.
TEST_F(DosFilesTest, FailuresReturnTheirDosErrorCodes)
{
	// Longer than 65536 bytes, so that a position near the end needs DX as well as AX.
	Write("data.bin", 100000);
	Pc pc(PcConfig{.current_directory = directory_});
	std::array<std::uint8_t, 16> buffer{};
	const std::uint16_t open = pc.DosOpen("DATA.BIN").ax;
	struct Case {
		const char* what;
		DosResult result;
		std::uint16_t error;
	};
	// The calls run in this order while the table is built, on one machine and before any result
	// is checked. The file in open is still at position 0 here, which is why one step back from
	// the current position is refused.
	const Case cases[] = {
	    {"missing file", pc.DosOpen("NONE.BIN"), dos_error::FileNotFound},
	    {"a folder in the name", pc.DosOpen("SUB\\DATA.BIN"), dos_error::PathNotFound},
	    {"a drive in the name", pc.DosOpen("C:DATA.BIN"), dos_error::PathNotFound},
	    {"opened to write", pc.DosOpen("DATA.BIN", 1), dos_error::AccessDenied},
	    {"opened to read and write", pc.DosOpen("DATA.BIN", 2), dos_error::AccessDenied},
	    {"access code 3", pc.DosOpen("DATA.BIN", 3), dos_error::InvalidAccess},
	    {"read of a handle never opened", pc.DosRead(40, buffer.data(), 1), dos_error::InvalidHandle},
	    {"read of standard input", pc.DosRead(0, buffer.data(), 1), dos_error::InvalidHandle},
	    {"seek of a handle never opened", pc.DosSeek(40, 0, 0), dos_error::InvalidHandle},
	    {"seek from origin 3", pc.DosSeek(open, 3, 0), dos_error::InvalidFunction},
	    {"seek before the start", pc.DosSeek(open, 1, -1), dos_error::InvalidFunction},
	    {"close of a handle never opened", pc.DosClose(40), dos_error::InvalidHandle},
	};
	for (const Case& c : cases) {
		EXPECT_TRUE(c.result.carry) << c.what;
		EXPECT_EQ(c.result.ax, c.error) << c.what;
	}
	// A seek returns its new position in DX:AX.
	const DosResult end = pc.DosSeek(open, 2, -16);
	EXPECT_FALSE(end.carry);
	// 99984 = 1 * 65536 + 34448, so DX is 1 and AX is 34448.
	EXPECT_EQ(end.dx << 16 | end.ax, 100000 - 16);
	EXPECT_EQ(pc.DosRead(open, buffer.data(), 16).ax, 16);
	// A refused seek, from the end to before the start, leaves the file where it was.
	ASSERT_FALSE(pc.DosSeek(open, 0, 10).carry);
	EXPECT_TRUE(pc.DosSeek(open, 2, -200000).carry);
	EXPECT_EQ(pc.DosRead(open, buffer.data(), 16).ax, 16);
	// Each byte equals its offset modulo 256, so 10 shows that the read began at position 10.
	EXPECT_EQ(buffer[0], 10);

	// Fifteen files open at once; the sixteenth finds no handle.
	for (int i = 1; i < 15; ++i) {
		// The handle in open is the first of the fifteen, so fourteen more are opened. This also
		// shows that the refused opens above kept no handle.
		ASSERT_FALSE(pc.DosOpen("DATA.BIN").carry) << i;
	}
	const DosResult sixteenth = pc.DosOpen("DATA.BIN");
	EXPECT_TRUE(sixteenth.carry);
	EXPECT_EQ(sixteenth.ax, dos_error::TooManyOpenFiles);
	EXPECT_FALSE(pc.DosClose(open).carry);
	EXPECT_FALSE(pc.DosOpen("DATA.BIN").carry);
}

TEST(DosMemoryLimits, AllocationFailsWhenMemoryIsSmall)
{
	Pc pc(PcConfig{.memory_top_segment = 0x0900});
	// A program starts out owning all memory, so it has to shrink before anything can be free.
	const DosResult shrink = pc.DosResize(pc.ProgramSegment(), 0x80);
	ASSERT_FALSE(shrink.carry);
	const DosResult too_big = pc.DosAllocate(0x1000);
	EXPECT_TRUE(too_big.carry);
	EXPECT_EQ(too_big.ax, 8);
	// The program's block held FFh paragraphs; behind 80h of them and a header, 7Eh are free.
	EXPECT_EQ(too_big.bx, 0x7E);
}

} // namespace
} // namespace platform
