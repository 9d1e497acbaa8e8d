/*
 * Hands out, frees and resizes memory by editing one ordered map of headers, so a block's
 * successor in the map is also its neighbour in memory. Callers hold the segment behind the
 * header; Free, Resize and BlockSize subtract one to reach the key. No two free blocks stay side
 * by side after a call: releasing and shrinking end in a merge, and allocating and growing create
 * no such pair.
 */
#include "platform/services/dos_memory.h"

#include "platform/services/dos_errors.h"

#include <algorithm>
#include <iterator>

namespace platform {

DosMemory::DosMemory(std::uint16_t first_segment, std::uint16_t top_segment)
{
	// DOS hands the program all free memory; what its load image does not
	// need stays part of its block until it resizes it.
	const std::uint16_t available = static_cast<std::uint16_t>(top_segment - first_segment - 1);
	// With first segment 1000h and top A000h the block gets 8FFFh paragraphs, and the program
	// segment is 1001h.
	blocks_[first_segment] = Block{available, true};
	program_segment_ = static_cast<std::uint16_t>(first_segment + 1);
}

DosMemory::Result DosMemory::Allocate(std::uint16_t paragraphs)
{
	std::uint16_t largest = 0;
	for (auto& [header, block] : blocks_) {
		if (block.used) {
			continue;
		}
		if (block.paragraphs >= paragraphs) {
			const std::uint16_t rest = static_cast<std::uint16_t>(block.paragraphs - paragraphs);
			if (rest > 0) {
				// The remainder pays for its own header: taking 10 of 15 paragraphs leaves a free
				// block of 4, taking 14 leaves one of 0. Inserting into a std::map keeps the
				// loop's references valid.
				blocks_[static_cast<std::uint16_t>(header + 1 + paragraphs)] =
				    Block{static_cast<std::uint16_t>(rest - 1), false};
			}
			block = Block{rest > 0 ? paragraphs : block.paragraphs, true};
			return Result{static_cast<std::uint16_t>(header + 1), 0, 0};
		}
		largest = std::max(largest, block.paragraphs);
	}
	return Result{0, dos_error::NotEnoughMemory, largest};
}

DosMemory::Result DosMemory::Free(std::uint16_t segment)
{
	auto it = blocks_.find(static_cast<std::uint16_t>(segment - 1));
	if (it == blocks_.end() || !it->second.used) {
		return Result{0, dos_error::InvalidBlock, 0};
	}
	it->second.used = false;
	Merge();
	return Result{segment, 0, 0};
}

DosMemory::Result DosMemory::Resize(std::uint16_t segment, std::uint16_t paragraphs)
{
	auto it = blocks_.find(static_cast<std::uint16_t>(segment - 1));
	if (it == blocks_.end() || !it->second.used) {
		return Result{0, dos_error::InvalidBlock, 0};
	}
	Block& block = it->second;
	const std::uint16_t header = it->first;
	if (paragraphs <= block.paragraphs) {
		const std::uint16_t rest = static_cast<std::uint16_t>(block.paragraphs - paragraphs);
		if (rest > 0) {
			block.paragraphs = paragraphs;
			blocks_[static_cast<std::uint16_t>(header + 1 + paragraphs)] =
			    Block{static_cast<std::uint16_t>(rest - 1), false};
			// The block behind may already be free, and the cut-off tail must join it.
			Merge();
		}
		return Result{segment, 0, 0};
	}
	// Growing takes the free block right behind, if it is large enough.
	auto next = std::next(it);
	const bool next_free = next != blocks_.end() && !next->second.used;
	// Absorbing the neighbour also gains its header: 10 paragraphs before a free 5 can grow to 16.
	const std::uint32_t reachable = block.paragraphs + (next_free ? next->second.paragraphs + 1u : 0u);
	if (reachable < paragraphs) {
		return Result{0, dos_error::NotEnoughMemory, static_cast<std::uint16_t>(reachable)};
	}
	// The request exceeds the block's own size yet is reachable, so next is a free block here, not
	// end().
	blocks_.erase(next);
	const std::uint32_t rest = reachable - paragraphs;
	if (rest > 0) {
		block.paragraphs = paragraphs;
		blocks_[static_cast<std::uint16_t>(header + 1 + paragraphs)] =
		    Block{static_cast<std::uint16_t>(rest - 1), false};
	} else {
		block.paragraphs = static_cast<std::uint16_t>(reachable);
	}
	return Result{segment, 0, 0};
}

std::optional<std::uint16_t> DosMemory::BlockSize(std::uint16_t segment) const
{
	auto it = blocks_.find(static_cast<std::uint16_t>(segment - 1));
	if (it == blocks_.end() || !it->second.used) {
		return std::nullopt;
	}
	return it->second.paragraphs;
}

std::optional<DosMemory::Extent> DosMemory::UsedBlockHolding(std::uint16_t segment) const
{
	// The last header at or below the segment is the only candidate; a header's own segment gives
	// no block.
	auto it = blocks_.upper_bound(segment);
	if (it == blocks_.begin()) {
		return std::nullopt;
	}
	--it;
	const std::uint32_t first = it->first + 1u;
	const std::uint32_t end = first + it->second.paragraphs;
	if (!it->second.used || segment < first || segment >= end) {
		return std::nullopt;
	}
	return Extent{static_cast<std::uint16_t>(first), it->second.paragraphs};
}

void DosMemory::Merge()
{
	for (auto it = blocks_.begin(); it != blocks_.end();) {
		auto next = std::next(it);
		if (next != blocks_.end() && !it->second.used && !next->second.used) {
			// The iterator stays put after a merge, so a run of free blocks collapses into one.
			it->second.paragraphs = static_cast<std::uint16_t>(it->second.paragraphs + 1 + next->second.paragraphs);
			blocks_.erase(next);
		} else {
			it = next;
		}
	}
}

} // namespace platform
