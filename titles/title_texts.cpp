/*
 * Builds the two title text blocks at compile time from readable lists of lines, so the count and
 * length bytes are never written by hand.
 */
#include "titles/title_texts.h"

#include <cstddef>
#include <initializer_list>
#include <string_view>

namespace titles {
namespace {

using Screen = std::initializer_list<std::string_view>;

// Lays out screens of lines as a title text block; a wrong total size fails to compile.
template <std::size_t N> consteval std::array<std::uint8_t, N> MakeBlock(std::initializer_list<Screen> screens)
{
	std::array<std::uint8_t, N> block{};
	std::size_t at = 0;
	auto put = [&](std::size_t value) {
		// A throw reached during consteval evaluation is a compile error, which also rejects any
		// count, length or character over 255.
		if (at >= N || value > 255)
			throw "title block does not fit";
		block[at++] = static_cast<std::uint8_t>(value);
	};
	for (const Screen& screen : screens) {
		put(screen.size() + 1);
		for (std::string_view line : screen) {
			put(line.size());
			for (char c : line)
				put(static_cast<unsigned char>(c));
		}
	}
	put(0);
	// Without this check, a text that is too short would leave extra zero bytes at the end.
	if (at != N)
		throw "title block has the wrong size";
	return block;
}

} // namespace

// The screens take 12, 19 and 66 bytes, and the end byte makes 98. Changing a text means changing
// its size here and in the header.
const std::array<std::uint8_t, 98> OpeningText = MakeBlock<98>({
    {"Mirrorgate"},
    {"has news for you:"},
    {"Orbitalis 95 is a", "summer demo party", "in Kestrath on", "July 28 to 30"},
});

const std::array<std::uint8_t, 216> ClosingText = MakeBlock<216>({
    {"This little", "intro", "was made for you"},
    {"by our crew:"},
    {"Code by:", "Vortigan", "Pics by:", "Pixly"},
    {"Music by:", "Tonefield"},
    {"Text by:", "Ink Raccoon", "and the crew!"},
    {"Greetings to", "all sceners :)"},
    {"See you all", "at", "the Orbitalis", "party"},
    {"The End"},
});

} // namespace titles
