#include "platform/core/zeroed_memory.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace platform {
namespace {

// A few freed blocks, enough for the machines a process has at once.
constexpr std::size_t KeptBlocks = 8;

struct KeptBlock {
	void* memory;
	std::size_t size;
};

std::mutex kept_mutex;
std::vector<KeptBlock>& Kept()
{
	// Outlives every machine, and has room for all it keeps.
	static auto* kept = [] {
		auto* blocks = new std::vector<KeptBlock>;
		blocks->reserve(KeptBlocks);
		return blocks;
	}();
	return *kept;
}

} // namespace

void* TakeZeroedBlock(std::size_t size)
{
	{
		const std::lock_guard lock(kept_mutex);
		std::vector<KeptBlock>& kept = Kept();
		for (auto block = kept.begin(); block != kept.end(); ++block) {
			if (block->size == size) {
				void* memory = block->memory;
				kept.erase(block);
				std::memset(memory, 0, size);
				return memory;
			}
		}
	}
	void* memory = std::calloc(size, 1);
	if (!memory) {
		throw std::bad_alloc();
	}
	return memory;
}

void GiveBackZeroedBlock(void* memory, std::size_t size) noexcept
{
	if (!memory) {
		return;
	}
	{
		const std::lock_guard lock(kept_mutex);
		std::vector<KeptBlock>& kept = Kept();
		if (kept.size() < KeptBlocks) {
			kept.push_back(KeptBlock{memory, size});
			return;
		}
	}
	std::free(memory);
}

} // namespace platform
