#pragma once

#include <cstdint>
#include <map>
#include <optional>

namespace platform {

// DOS conventional memory: a chain of blocks in paragraphs (16 bytes), each
// behind a one-paragraph header, from the first free segment to the top.
// The program's own block starts at its prefix and at first holds all free
// memory. Allocation is first fit: the lowest free block large enough.
class DosMemory {
public:
	DosMemory(std::uint16_t first_segment, std::uint16_t top_segment);

	struct Result {
		std::uint16_t segment = 0; // of the block's first byte behind its header
		std::uint16_t error = 0;   // a dos_error code, 0 for none
		std::uint16_t largest = 0; // after error 8: the largest block possible
	};

	Result Allocate(std::uint16_t paragraphs);
	Result Free(std::uint16_t segment);
	Result Resize(std::uint16_t segment, std::uint16_t paragraphs);

	std::uint16_t ProgramSegment() const { return program_segment_; }
	// Size in paragraphs of the block at segment, if one is allocated there.
	std::optional<std::uint16_t> BlockSize(std::uint16_t segment) const;
	// The allocated block that holds `segment`: its first segment behind the
	// header and its size in paragraphs.
	struct Extent {
		std::uint16_t segment;
		std::uint16_t paragraphs;
	};
	std::optional<Extent> UsedBlockHolding(std::uint16_t segment) const;

private:
	struct Block {
		std::uint16_t paragraphs; // behind the header
		bool used;
	};
	// Keyed by header segment; the blocks cover the arena without gaps.
	std::map<std::uint16_t, Block> blocks_;
	std::uint16_t program_segment_ = 0;
	void Merge();
};

} // namespace platform
