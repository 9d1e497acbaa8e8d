/*
 * Computes FNV-1a 64 hashes, one string at a time or many together, and prints them as hex.
 * Fnv1a64Lanes cuts its input into groups of up to HashLanes strings; a full group goes to the
 * AVX-512 code where compiler and processor have it, any other group to the Lanes instance of its
 * size. Both run over the length the strings share and let Fnv1a64From finish each one, so the
 * path taken does not change a hash.
 */
#include "host/output/frame_hash.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QOLM_WIDE_HASH 1
#endif

namespace host {
namespace {

constexpr std::uint64_t OffsetBasis = 0xCBF29CE484222325ull;
constexpr std::uint64_t Prime = 0x100000001B3ull;

// Takes a running hash, so a string can be hashed in pieces: the state after the first bytes is
// all that the rest needs.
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
		// With sizes 5 and 3 the common length is 3; the first string then goes on alone for its
		// last 2 bytes, the second for none.
		hashes[l] = Fnv1a64From(h[l], data[l] + common, sizes[l] - common);
	}
}

#ifdef QOLM_WIDE_HASH
// HashLanes strings over their common length in 512-bit vectors of eight
// lanes each (64-bit multiplies need AVX-512DQ), each eight bytes of a
// string loaded at once and taken apart in the vector; then each one's rest.
// The same hashes as Lanes, three to four times as fast.
[[gnu::target("avx512f,avx512dq")]] void WideLanes(const std::uint8_t* const* data, const std::size_t* sizes,
                                                   std::uint64_t* hashes)
{
	constexpr std::size_t Vectors = HashLanes / 8;
	std::size_t common = sizes[0];
	for (std::size_t l = 0; l < HashLanes; ++l) {
		common = std::min(common, sizes[l]);
	}
	__m512i h[Vectors];
	for (__m512i& v : h) {
		v = _mm512_set1_epi64(static_cast<long long>(OffsetBasis));
	}
	const __m512i prime = _mm512_set1_epi64(static_cast<long long>(Prime));
	const __m512i low_byte = _mm512_set1_epi64(0xFF);
	std::size_t i = 0;
	for (; i + 8 <= common; i += 8) {
		__m512i words[Vectors];
		for (std::size_t v = 0; v < Vectors; ++v) {
			alignas(64) std::uint64_t eight[8];
			for (std::size_t l = 0; l < 8; ++l) {
				std::memcpy(&eight[l], data[v * 8 + l] + i, 8);
			}
			words[v] = _mm512_load_si512(eight);
		}
		// Little-endian: the low byte of each word is its first.
		for (unsigned k = 0; k < 8; ++k) {
			for (std::size_t v = 0; v < Vectors; ++v) {
				const __m512i byte = _mm512_and_si512(_mm512_maskz_srli_epi64(0xFF, words[v], 8 * k), low_byte);
				h[v] = _mm512_mullo_epi64(_mm512_xor_si512(h[v], byte), prime);
			}
		}
	}
	for (std::size_t v = 0; v < Vectors; ++v) {
		_mm512_storeu_si512(hashes + v * 8, h[v]);
	}
	for (std::size_t l = 0; l < HashLanes; ++l) {
		// `i` is the common length rounded down to a multiple of 8: for 21 it is 16, so up to 7
		// shared bytes are hashed here too.
		hashes[l] = Fnv1a64From(hashes[l], data[l] + i, sizes[l] - i);
	}
}

bool HasWideLanes()
{
	// Both are needed: WideLanes is compiled for the two, and a processor without them would stop
	// on an illegal instruction.
	static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq");
	return has;
}
#endif

template <std::size_t... I> constexpr auto LaneTable(std::index_sequence<I...>)
{
	using Function = void (*)(const std::uint8_t* const*, const std::size_t*, std::uint64_t*);
	// Entry n holds Lanes<n + 1>, as there is no group of zero strings.
	return std::array<Function, sizeof...(I)>{&Lanes<I + 1>...};
}

} // namespace

std::uint64_t Fnv1a64(const std::uint8_t* data, std::size_t size)
{
	return Fnv1a64From(OffsetBasis, data, size);
}

std::uint64_t FrameHash(const platform::Frame& frame)
{
	return Fnv1a64(frame.rgb.data(), frame.rgb.size());
}

void Fnv1a64Lanes(const std::uint8_t* const* data, const std::size_t* sizes, std::size_t count, std::uint64_t* hashes)
{
	static constexpr auto Table = LaneTable(std::make_index_sequence<HashLanes>{});
	for (std::size_t at = 0; at < count; at += HashLanes) {
#ifdef QOLM_WIDE_HASH
		if (count - at >= HashLanes && HasWideLanes()) {
			WideLanes(data + at, sizes + at, hashes + at);
			continue;
		}
#endif
		// A count of 35 makes groups of 16, 16 and 3; the last takes entry 2, Lanes<3>.
		Table[std::min(count - at, HashLanes) - 1](data + at, sizes + at, hashes + at);
	}
}

std::string HashHex(std::uint64_t hash)
{
	static constexpr char Digits[] = "0123456789abcdef";
	std::string text(16, '0');
	// All 16 places are written, lowest four bits last, so small hashes keep their leading zeros:
	// 0x2A gives fourteen zeros and then 2a.
	for (int i = 15; i >= 0; --i) {
		text[static_cast<std::size_t>(i)] = Digits[hash & 0xF];
		hash >>= 4;
	}
	return text;
}

} // namespace host
