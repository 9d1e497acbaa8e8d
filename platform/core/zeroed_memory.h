#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <type_traits>

namespace platform {

// Large blocks that start as zeros. A new block comes zeroed from the system
// (calloc): it is not cleared byte by byte, and its pages are mapped in only
// once the machine touches them. A freed block is kept for the thread's next
// block of its size, cleared when taken again: a process that builds machine
// after machine (the tests, the fuzz targets) would otherwise have each
// block mapped anew and every page it touches faulted in.
void* TakeZeroedBlock(std::size_t size);
void GiveBackZeroedBlock(void* memory, std::size_t size) noexcept;

struct ZeroedBlockDeleter {
	std::size_t size = 0;
	void operator()(void* memory) const noexcept { GiveBackZeroedBlock(memory, size); }
};
template <class T> using ZeroedPtr = std::unique_ptr<T, ZeroedBlockDeleter>;

// An object of a type whose zero bytes are its zero value (arrays of
// integers).
template <class T> ZeroedPtr<T> MakeZeroed()
{
	static_assert(std::is_trivially_default_constructible_v<T> && std::is_trivially_destructible_v<T>);
	return ZeroedPtr<T>(static_cast<T*>(TakeZeroedBlock(sizeof(T))), ZeroedBlockDeleter{sizeof(T)});
}

// A block of `size` bytes.
class ZeroedMemory {
public:
	explicit ZeroedMemory(std::size_t size)
	    : bytes_(static_cast<std::uint8_t*>(TakeZeroedBlock(size)), ZeroedBlockDeleter{size}), size_(size)
	{
	}

	std::uint8_t& operator[](std::size_t index) { return bytes_[index]; }
	std::uint8_t operator[](std::size_t index) const { return bytes_[index]; }
	std::span<std::uint8_t> bytes() { return {bytes_.get(), size_}; }
	const std::uint8_t* data() const { return bytes_.get(); }
	std::size_t size() const { return size_; }

private:
	ZeroedPtr<std::uint8_t[]> bytes_;
	std::size_t size_;
};

} // namespace platform
