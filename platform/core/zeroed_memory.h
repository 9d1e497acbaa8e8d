#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <span>
#include <type_traits>

namespace platform {

// Memory that starts as zeros, taken zeroed from the system (calloc): a large
// block is not cleared byte by byte, and its pages are mapped in only once
// the machine touches them.
struct FreeZeroed {
	void operator()(void* memory) const { std::free(memory); }
};
template <class T> using ZeroedPtr = std::unique_ptr<T, FreeZeroed>;

// An object of a type whose zero bytes are its zero value (arrays of
// integers).
template <class T> ZeroedPtr<T> MakeZeroed()
{
	static_assert(std::is_trivially_default_constructible_v<T> && std::is_trivially_destructible_v<T>);
	void* memory = std::calloc(1, sizeof(T));
	if (!memory) {
		throw std::bad_alloc();
	}
	return ZeroedPtr<T>(static_cast<T*>(memory));
}

// A block of `size` bytes.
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
	const std::uint8_t* data() const { return bytes_.get(); }
	std::size_t size() const { return size_; }

private:
	ZeroedPtr<std::uint8_t[]> bytes_;
	std::size_t size_;
};

} // namespace platform
