#include "driver/goodbye_message.h"

#include <cstddef>
#include <string_view>

namespace driver {
namespace {

constexpr std::string_view ThankYou = "Thank you for watching! A Mirrorgate production in 1995.";
constexpr std::string_view Announcement = "Orbitalis 95 - Kestrath - July 28-30";

// Line 1: 14 spaces, the thank-you line, spaces to column 80; line 2: 25 spaces and the
// announcement. The sizes are checked at compile time.
consteval std::array<char, 142> MakeGoodbye()
{
	static_assert(ThankYou.size() == 56 && Announcement.size() == 36);
	std::array<char, 142> text{};
	std::size_t at = 0;
	auto spaces = [&](std::size_t n) {
		for (std::size_t i = 0; i < n; ++i)
			text[at++] = ' ';
	};
	auto words = [&](std::string_view s) {
		for (char c : s)
			text[at++] = c;
	};
	spaces(14);
	words(ThankYou);
	spaces(80 - at);
	spaces(25);
	words(Announcement);
	text[at++] = '$';
	if (at != text.size())
		throw "goodbye message has the wrong size";
	return text;
}

} // namespace

const std::array<char, 142> GoodbyeMessage = MakeGoodbye();

} // namespace driver
