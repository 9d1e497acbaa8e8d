#include "platform/services/dos_errors.h"
#include "platform/services/dos_memory.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// An arena from 1000h to 2000h: the program's block at 1001h holds all of it.
class DosMemoryTest : public ::testing::Test {
protected:
	DosMemory memory{0x1000, 0x2000};
};

TEST_F(DosMemoryTest, ProgramOwnsAllMemoryUntilItShrinks)
{
	EXPECT_EQ(memory.ProgramSegment(), 0x1001);
	EXPECT_EQ(memory.BlockSize(0x1001), 0x0FFF);
	const DosMemory::Result none = memory.Allocate(1);
	EXPECT_EQ(none.error, dos_error::NotEnoughMemory);
	EXPECT_EQ(none.largest, 0);
}

TEST_F(DosMemoryTest, AllocationsAreFirstFitBehindTheShrunkProgram)
{
	ASSERT_EQ(memory.Resize(0x1001, 0x46C).error, 0);
	const auto first = memory.Allocate(0x100);
	const auto second = memory.Allocate(0x200);
	EXPECT_EQ(first.segment, 0x1001 + 0x46C + 1);
	EXPECT_EQ(second.segment, first.segment + 0x100 + 1);

	// Freeing the first leaves a hole that the next fitting request takes.
	ASSERT_EQ(memory.Free(first.segment).error, 0);
	EXPECT_EQ(memory.Allocate(0x80).segment, first.segment);
	EXPECT_EQ(memory.Allocate(0x100).segment, second.segment + 0x200 + 1);
}

TEST_F(DosMemoryTest, FailuresReportTheLargestBlock)
{
	ASSERT_EQ(memory.Resize(0x1001, 0x0F00).error, 0);
	const auto too_big = memory.Allocate(0x0100);
	EXPECT_EQ(too_big.error, dos_error::NotEnoughMemory);
	EXPECT_EQ(too_big.largest, 0x0FFF - 0x0F00 - 1);
	EXPECT_EQ(memory.Free(0x1500).error, dos_error::InvalidBlock);
	EXPECT_EQ(memory.Resize(0x1001, 0x1000).error, dos_error::NotEnoughMemory);
	// Growing back into the free memory behind works.
	EXPECT_EQ(memory.Resize(0x1001, 0x0FFF).error, 0);
}

} // namespace
} // namespace platform
