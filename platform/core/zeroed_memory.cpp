#include "platform/core/zeroed_memory.h"

#include <array>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

// A few freed blocks of the thread, enough for the machines it has at once;
// freed for good when the thread ends. A machine that outlives the list
// (a static one) frees its blocks itself.
class KeptBlocks {
public:
	~KeptBlocks()
	{
		for (std::size_t i = 0; i < count_; ++i) {
			std::free(blocks_[i].memory);
		}
		count_ = 0;
		closed_ = true;
	}

	void* Take(std::size_t size)
	{
		for (std::size_t i = 0; i < count_; ++i) {
			if (blocks_[i].size == size) {
				void* memory = blocks_[i].memory;
				blocks_[i] = blocks_[--count_];
				return memory;
			}
		}
		return nullptr;
	}

	bool Keep(void* memory, std::size_t size)
	{
		if (closed_ || count_ == blocks_.size()) {
			return false;
		}
		blocks_[count_++] = Block{memory, size};
		return true;
	}

private:
	struct Block {
		void* memory = nullptr;
		std::size_t size = 0;
	};
	std::array<Block, 8> blocks_{};
	std::size_t count_ = 0;
	bool closed_ = false;
};

thread_local KeptBlocks kept;

} // namespace

void* TakeZeroedBlock(std::size_t size)
{
	if (void* memory = kept.Take(size)) {
		std::memset(memory, 0, size);
		return memory;
	}
	void* memory = std::calloc(size, 1);
	if (!memory) {
		throw std::bad_alloc();
	}
	return memory;
}

void GiveBackZeroedBlock(void* memory, std::size_t size) noexcept
{
	if (memory && !kept.Keep(memory, size)) {
		std::free(memory);
	}
}

} // namespace platform
