#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <span>

namespace platform {

// A block of memory that starts as zeros, taken zeroed from the system
// (calloc): a large block is not cleared byte by byte, and its pages are
// mapped in only once the machine touches them.
class ZeroedMemory {
public:
	explicit ZeroedMemory(std::size_t size) : bytes_(static_cast<std::uint8_t*>(std::calloc(size, 1))), size_(size)
	{
		if (!bytes_) {
			throw std::bad_alloc();
		}
	}

	std::uint8_t& operator[](std::size_t index) { return bytes_[index]; }
	std::uint8_t operator[](std::size_t index) const { return bytes_[index]; }
	std::span<std::uint8_t> bytes() { return {bytes_.get(), size_}; }
	std::size_t size() const { return size_; }

private:
	struct Free {
		void operator()(std::uint8_t* bytes) const { std::free(bytes); }
	};
	std::unique_ptr<std::uint8_t[], Free> bytes_;
	std::size_t size_;
};

} // namespace platform
