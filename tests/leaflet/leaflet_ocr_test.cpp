#include "leaflet/leaflet_font.h"
#include "leaflet/leaflet_text.h"
#include "leaflet/leaflet_writer.h"

#include "tests/leaflet/leaflet_fixture.h"
#include "tests/support/ocr.h"

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace leaflet::test {
namespace {

// The page is 320 x 400 pixels of 5:3 (wide:tall) on the screen: five
// columns and three rows a pixel give the 4:3 picture a viewer sees, which a
// Gaussian blur softens as a monitor's spot does.
constexpr int ScaleX = 5;
constexpr int ScaleY = 3;
constexpr int Margin = 48;
constexpr double BlurSigma = 1.5;
// The leaflet is written in capitals, digits and a few signs: characters
// that it never holds are not offered to the reader.
constexpr const char* NeverWritten = "_;abcdefghijklmnopqrstuvwxyz|{}~<>=#$%*?\"`^\u2018\u2019\u201C\u201D\u2014\u2013"
                                     "\u20AC\u00A5\u00A7\u00A9\u00AE\u2122\u00BB\u00AB\u00B0\u00A2\u00A3";
constexpr std::size_t LineBytes = 41;
// What tesseract reads must give back this share of every page's characters
// (98% or more on all pages but the contacts page, 97.5%: tesseract takes a
// 0 that starts a telephone number after words for an O, and a 0 short
// enough to be read as 0 there is misread after other digits), and no word
// of a page may come back as another word of the text.
constexpr double MinimumCharacterShare = 0.97;
constexpr int MostWordsReadAsOthers = 0;

// The index of each page's first byte in the real text.
std::vector<std::size_t> PageStarts()
{
	std::vector<std::size_t> starts{0};
	for (std::size_t i = 0; i < LeafletText.size(); ++i) {
		if (LeafletText[i] == PageMark && LeafletText[i + 1] != TextEnd) {
			starts.push_back(i + 1);
		}
	}
	return starts;
}

// The lines of the page from `start`, as the text holds them.
std::vector<std::string> PageLines(std::size_t start)
{
	std::vector<std::string> lines;
	for (std::size_t at = start;; at += LineBytes) {
		lines.emplace_back(LeafletText.begin() + static_cast<std::ptrdiff_t>(at),
		                   LeafletText.begin() + static_cast<std::ptrdiff_t>(at + 40));
		if (LeafletText[at + 40] == PageMark) {
			return lines;
		}
	}
}

// Words as sequences of letters, digits and signs between spaces. Runs of
// signs alone (the dashes of a rule, the corners of a box) are ornament,
// not words, and are left out, so that an ornament read differently does
// not shift the pairing of the words around it.
std::vector<std::string> Words(const std::string& text)
{
	std::vector<std::string> words;
	std::istringstream in(text);
	for (std::string word; in >> word;) {
		if (std::any_of(word.begin(), word.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); })) {
			words.push_back(word);
		}
	}
	return words;
}

// A word's letters and digits, the part a misreading can turn into
// another word.
std::string Core(const std::string& word)
{
	std::string core;
	std::copy_if(word.begin(), word.end(), std::back_inserter(core),
	             [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
	return core;
}

// The page's characters without spaces, line by line. Lines without a
// letter or digit (rules of dashes, the sides of a box) are ornament, not
// text, and are left out.
std::string Ink(const std::string& text)
{
	std::string ink;
	std::istringstream in(text);
	for (std::string line; std::getline(in, line);) {
		if (std::none_of(line.begin(), line.end(),
		                 [](char c) { return std::isalnum(static_cast<unsigned char>(c)); })) {
			continue;
		}
		line.erase(std::remove(line.begin(), line.end(), ' '), line.end());
		ink += line + '\n';
	}
	return ink;
}

// How unlike two words are: their edit distance over the longer one's
// length, from 0 (the same) to 1 (nothing in common).
double Unlikeness(const std::string& a, const std::string& b)
{
	return static_cast<double>(test_support::EditTable(a, b).back().back()) /
	       static_cast<double>(std::max(a.size(), b.size()));
}

// The pairs (written, read) of words that the best alignment of the two
// word sequences substitutes. A substitution costs the words' unlikeness
// and a word left out or added costs 1, so that where the reader splits,
// joins or drops words, each written word is paired with the read word
// most like it rather than with whichever word the count of words
// happens to put beside it.
std::vector<std::pair<std::string, std::string>> Substitutions(const std::vector<std::string>& written,
                                                               const std::vector<std::string>& read)
{
	const std::vector<std::vector<double>> d = test_support::EditTable(written, read, Unlikeness);
	std::vector<std::pair<std::string, std::string>> pairs;
	std::size_t i = written.size();
	std::size_t j = read.size();
	while (i > 0 && j > 0) {
		const double unlike = Unlikeness(written[i - 1], read[j - 1]);
		if (d[i][j] == d[i - 1][j - 1] + unlike) {
			if (unlike > 0.0) {
				pairs.emplace_back(written[i - 1], read[j - 1]);
			}
			--i;
			--j;
		} else if (d[i][j] == d[i - 1][j] + 1.0) {
			--i;
		} else {
			--j;
		}
	}
	std::reverse(pairs.begin(), pairs.end());
	return pairs;
}

// Every word of the text, by its letters and digits.
std::set<std::string> Vocabulary()
{
	std::set<std::string> vocabulary;
	for (std::size_t start : PageStarts()) {
		for (const std::string& line : PageLines(start)) {
			for (const std::string& word : Words(line)) {
				vocabulary.insert(Core(word));
			}
		}
	}
	return vocabulary;
}

// One page of the real text, written by the real writer onto a black
// page, then read back by tesseract from the 4:3 picture.
class LeafletOcrTest : public LeafletFixture, public ::testing::WithParamInterface<int> {
protected:
	// Writes every line with two writer calls, from columns 0 and 30: each
	// call draws up to 30 bytes, following line ends as the reader does.
	void WritePage(std::size_t start, std::size_t lines)
	{
		ReaderState state;
		LeafletWriter writer(pc_, display_, state, {LeafletText.begin(), LeafletText.end()},
		                     {LeafletFont.begin(), LeafletFont.end()});
		for (std::size_t l = 0; l < lines; ++l) {
			for (std::size_t column : {0u, 30u}) {
				state.TextIndex = static_cast<std::uint16_t>(start + l * LineBytes + column);
				state.CellOffset = static_cast<std::uint16_t>(1040 * l + 2 * column);
				state.GlyphColour = 1;
				writer.PageWriter();
			}
		}
	}

	// The page as ink, enlarged to 4:3 on a margin of paper and blurred.
	test_support::InkPicture Picture()
	{
		test_support::InkPicture page(320 * ScaleX, 400 * ScaleY);
		for (int y = 0; y < page.height; ++y) {
			for (int x = 0; x < page.width; ++x) {
				page.at(x, y) = Pixel(x / ScaleX, y / ScaleY) != 0 ? 1.0 : 0.0;
			}
		}
		test_support::InkPicture framed = test_support::WithMargin(page, Margin);
		test_support::Blur(framed, BlurSigma);
		return framed;
	}
};

TEST_P(LeafletOcrTest, ReadsBackAsWritten)
{
	if (!test_support::HaveTesseract()) {
		GTEST_SKIP() << test_support::NoTesseract;
	}
	const std::vector<std::size_t> starts = PageStarts();
	ASSERT_LT(static_cast<std::size_t>(GetParam()), starts.size());
	const std::vector<std::string> lines = PageLines(starts[static_cast<std::size_t>(GetParam())]);
	WritePage(starts[static_cast<std::size_t>(GetParam())], lines.size());
	const std::string read = test_support::ReadBack(
	    Picture(), "page", std::string("--psm 6 -c 'tessedit_char_blacklist=") + NeverWritten + "'");

	std::string written;
	for (const std::string& line : lines) {
		written += line + '\n';
	}
	const std::string written_ink = Ink(written);
	const std::string read_ink = Ink(read);
	const int distance = test_support::EditTable(written_ink, read_ink).back().back();
	const double share = 1.0 - static_cast<double>(distance) / static_cast<double>(written_ink.size());
	EXPECT_GE(share, MinimumCharacterShare) << "page " << GetParam() + 1 << " read back as:\n" << read;
	RecordProperty("characters_read_back", std::to_string(share));
	std::printf("page %d: %.1f%% of %zu characters\n", GetParam() + 1, 100.0 * share, written_ink.size());

	// Words of three or more letters and digits; a single letter read as a
	// sign, or a word left out, is counted among the characters above.
	const std::set<std::string> vocabulary = Vocabulary();
	int read_as_others = 0;
	for (const auto& [was, got] : Substitutions(Words(written), Words(read))) {
		std::printf("  %s read as %s\n", was.c_str(), got.c_str());
		const std::string core = Core(got);
		if (Core(was).size() >= 3 && !core.empty() && Core(was) != core && vocabulary.contains(core)) {
			std::printf("  page %d: %s read as the word %s\n", GetParam() + 1, was.c_str(), got.c_str());
			++read_as_others;
		}
	}
	EXPECT_LE(read_as_others, MostWordsReadAsOthers) << "page " << GetParam() + 1;
}

INSTANTIATE_TEST_SUITE_P(Pages, LeafletOcrTest, ::testing::Range(0, 29));

} // namespace
} // namespace leaflet::test
