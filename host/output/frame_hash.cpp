#include "host/output/frame_hash.h"

#include <algorithm>
#include <array>
#include <utility>

namespace platform {
namespace {

constexpr std::uint64_t OffsetBasis = 0xCBF29CE484222325ull;
constexpr std::uint64_t Prime = 0x100000001B3ull;

std::uint64_t Fnv1a64From(std::uint64_t hash, const std::uint8_t* data, std::size_t size)
{
	for (std::size_t i = 0; i < size; ++i) {
		hash ^= data[i];
		hash *= Prime;
	}
	return hash;
}

// N strings over their common length, then each one's rest.
template <std::size_t N> void Lanes(const std::uint8_t* const* data, const std::size_t* sizes, std::uint64_t* hashes)
{
	std::size_t common = sizes[0];
	std::uint64_t h[N];
	for (std::size_t l = 0; l < N; ++l) {
		common = std::min(common, sizes[l]);
		h[l] = OffsetBasis;
	}
	for (std::size_t i = 0; i < common; ++i) {
		for (std::size_t l = 0; l < N; ++l) {
			h[l] = (h[l] ^ data[l][i]) * Prime;
		}
	}
	for (std::size_t l = 0; l < N; ++l) {
		hashes[l] = Fnv1a64From(h[l], data[l] + common, sizes[l] - common);
	}
}

template <std::size_t... I> constexpr auto LaneTable(std::index_sequence<I...>)
{
	using Function = void (*)(const std::uint8_t* const*, const std::size_t*, std::uint64_t*);
	return std::array<Function, sizeof...(I)>{&Lanes<I + 1>...};
}

} // namespace

std::uint64_t Fnv1a64(const std::uint8_t* data, std::size_t size)
{
	return Fnv1a64From(OffsetBasis, data, size);
}

std::uint64_t FrameHash(const Frame& frame)
{
	return Fnv1a64(frame.rgb.data(), frame.rgb.size());
}

void Fnv1a64Lanes(const std::uint8_t* const* data, const std::size_t* sizes, std::size_t count, std::uint64_t* hashes)
{
	static constexpr auto Table = LaneTable(std::make_index_sequence<HashLanes>{});
	for (std::size_t at = 0; at < count; at += HashLanes) {
		Table[std::min(count - at, HashLanes) - 1](data + at, sizes + at, hashes + at);
	}
}

std::string HashHex(std::uint64_t hash)
{
	static constexpr char Digits[] = "0123456789abcdef";
	std::string text(16, '0');
	for (int i = 15; i >= 0; --i) {
		text[static_cast<std::size_t>(i)] = Digits[hash & 0xF];
		hash >>= 4;
	}
	return text;
}

} // namespace platform
